#pragma once

#include <QMimeType>
#include <QString>
#include <QStringList>

namespace Core {

// The description of a file type in the first of the languages ("de_DE", "de") that
// the shared MIME database translates it into, else its English description. Qt's own
// lookup follows the process's default locale, which cannot change safely while
// workers run; this one is told the languages.
QString mimeComment(const QMimeType &type, const QStringList &languages);

// The description in the interface language.
QString mimeComment(const QMimeType &type);

// The languages of the interface locale as the MIME database names them, most specific
// first: "pt_BR", "pt".
QStringList mimeLanguages();

} // namespace Core
