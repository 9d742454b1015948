/*
 * Maps a count to the name of its plural category under the CLDR plural rules that ICU holds for a
 * language. The constructor resolves the language code to ICU rules once. category() and
 * categories() then read those rules, and always answer with the names from one fixed table of
 * six. When the rules cannot be loaded, every count falls into "other".
 */
#include "core/plural_rules.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <array>

namespace Core {

struct PluralRules::Rules
{
    // The ICU rules object, owned here.
    std::unique_ptr<icu::PluralRules> rules;
};

namespace {

const std::array<QString, 6> &allCategories()
{
    // The six CLDR category names, in the order categories() reports them.
    static const std::array<QString, 6> names{QStringLiteral("zero"), QStringLiteral("one"),
                                              QStringLiteral("two"),  QStringLiteral("few"),
                                              QStringLiteral("many"), QStringLiteral("other")};
    return names;
}

icu::UnicodeString icuText(const QString &text)
{
    return {reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size())};
}

const QString &otherCategory()
{
    return allCategories().back();
}

} // namespace

PluralRules::PluralRules(const QString &languageCode)
{
    // A bare "pt" is resolved as the pt-PT rules, not the rules ICU gives plain "pt"; every other
    // code is passed through unchanged.
    const QString tag = languageCode == u"pt" ? QStringLiteral("pt-PT") : languageCode;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag.toStdString(), status);
    // On any ICU failure m_rules stays empty, and both queries fall back to "other".
    if (U_FAILURE(status))
        return;
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status) || !rules)
        return;
    // Held as a shared, const Rules, so the ICU object is not changed after it is built.
    m_rules = std::make_shared<const Rules>(Rules{std::move(rules)});
}

QString PluralRules::category(double count) const
{
    if (!m_rules)
        return otherCategory();
    const icu::UnicodeString keyword = m_rules->rules->select(count);
    // ICU's keyword is matched against the table, so the QString returned is one of its entries;
    // an unknown keyword falls through to "other".
    for (const QString &name : allCategories()) {
        if (keyword == icuText(name))
            return name;
    }
    return otherCategory();
}

QStringList PluralRules::categories() const
{
    if (!m_rules)
        return {otherCategory()};
    QStringList found;
    // Keeps the table's order rather than ICU's keyword order, so "one" always comes before
    // "other".
    for (const QString &name : allCategories()) {
        if (m_rules->rules->isKeyword(icuText(name)))
            found.append(name);
    }
    return found;
}

} // namespace Core
