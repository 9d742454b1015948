#pragma once

#include <QHash>
#include <QLocale>
#include <QString>

namespace Core::Detail {

// Replaces the process-wide lookup state as a whole. Only LocaleSettings::apply()
// calls it.
void setLookupState(QHash<QString, QString> table, bool japanese, bool rightToLeft,
                    const QLocale &locale);

// The language whose plural rules choose the form of a counted text.
void setPluralLanguage(const QString &code);

} // namespace Core::Detail
