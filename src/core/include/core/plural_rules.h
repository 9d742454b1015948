#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace Core {

// The plural rules of one interface language, from the Unicode plural data: which
// form ("zero", "one", "two", "few", "many", "other") a count takes, and which forms
// the language has at all. A language the data does not know has the "other" form
// only.
class PluralRules
{
public:
    // A language code of the settings' picker: "de", "pt-BR", "zh-Hant". "pt" is the
    // Portuguese of Portugal, whose rules differ from Brazil's.
    explicit PluralRules(const QString &languageCode);

    QString category(double count) const;

    // The forms of the language, in the order zero, one, two, few, many, other.
    QStringList categories() const;

private:
    struct Rules;
    std::shared_ptr<const Rules> m_rules;
};

} // namespace Core
