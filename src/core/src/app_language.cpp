/*
 * Maps each AppLanguage to its stored code and native name through one table indexed by the enum,
 * whose order is also the picker's. Stored codes are turned back into languages by exact match.
 * Identifiers the system prefers are turned into languages by their leading parts. A System choice
 * resolves to the first preferred language that is listed, or English. Names come either from the
 * table, in the language itself, or from ICU in another locale.
 */
#include "core/app_language.h"
#include "core/language_name.h"

#include "core/localized_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace Core {
namespace {

struct LanguageInfo
{
    AppLanguage language;
    const char *code;
    // Null only for System, whose label comes from localized text instead.
    const char16_t *nativeName;
};

// Declared order, which is also the order of the picker.
constexpr std::array<LanguageInfo, appLanguageCount> languageTable{{
    {AppLanguage::System, "system", nullptr},
    {AppLanguage::Ja, "ja", u"日本語"},
    {AppLanguage::En, "en", u"English"},
    {AppLanguage::De, "de", u"Deutsch"},
    {AppLanguage::Fr, "fr", u"Français"},
    {AppLanguage::Es, "es", u"Español"},
    {AppLanguage::It, "it", u"Italiano"},
    {AppLanguage::Nl, "nl", u"Nederlands"},
    {AppLanguage::Pt, "pt", u"Português"},
    {AppLanguage::PtBR, "pt-BR", u"Português (Brasil)"},
    {AppLanguage::Ru, "ru", u"Русский"},
    {AppLanguage::Pl, "pl", u"Polski"},
    {AppLanguage::Tr, "tr", u"Türkçe"},
    {AppLanguage::Sv, "sv", u"Svenska"},
    {AppLanguage::Da, "da", u"Dansk"},
    {AppLanguage::Fi, "fi", u"Suomi"},
    {AppLanguage::Nb, "nb", u"Norsk bokmål"},
    {AppLanguage::Cs, "cs", u"Čeština"},
    {AppLanguage::El, "el", u"Ελληνικά"},
    {AppLanguage::Hu, "hu", u"Magyar"},
    {AppLanguage::Ro, "ro", u"Română"},
    {AppLanguage::Sk, "sk", u"Slovenčina"},
    {AppLanguage::Uk, "uk", u"Українська"},
    {AppLanguage::ZhHans, "zh-Hans", u"简体中文"},
    {AppLanguage::ZhHant, "zh-Hant", u"繁體中文"},
    {AppLanguage::Ko, "ko", u"한국어"},
    {AppLanguage::Th, "th", u"ไทย"},
    {AppLanguage::Vi, "vi", u"Tiếng Việt"},
    {AppLanguage::Id, "id", u"Bahasa Indonesia"},
    {AppLanguage::Ms, "ms", u"Bahasa Melayu"},
    {AppLanguage::Hi, "hi", u"हिन्दी"},
    {AppLanguage::Ar, "ar", u"العربية"},
    {AppLanguage::He, "he", u"עברית"},
}};

// Indexes the table by the enum's value, so each row must sit at its enum's position; the assert
// catches a misplaced row in debug builds.
const LanguageInfo &info(AppLanguage language)
{
    const auto &entry = languageTable[std::size_t(language)];
    Q_ASSERT(entry.language == language);
    return entry;
}

} // namespace

// Built once, on the first call, in table order, with System first.
const std::array<AppLanguage, appLanguageCount> &allAppLanguages()
{
    static const auto all = [] {
        std::array<AppLanguage, appLanguageCount> list{};
        for (std::size_t i = 0; i < languageTable.size(); ++i)
            list[i] = languageTable[i].language;
        return list;
    }();
    return all;
}

// For example, PtBR gives "pt-BR" and System gives "system".
QString rawValue(AppLanguage language)
{
    return QString::fromLatin1(info(language).code);
}

// Exact and case-sensitive, so "en-US" or "PT-BR" give nullopt, while "system" gives System.
std::optional<AppLanguage> appLanguage(const QString &code)
{
    for (const auto &entry : languageTable) {
        if (code == QLatin1String(entry.code))
            return entry.language;
    }
    return std::nullopt;
}

// Matches without regard to case, by the start of the identifier.
std::optional<AppLanguage> appLanguageFromPreferredCode(const QString &identifier)
{
    const QString lower = identifier.toLower();
    // Every Chinese identifier lands on one script: anything containing hant, tw or hk goes to
    // traditional, and anything else, bare "zh" included, goes to simplified.
    if (lower.startsWith(QLatin1String("zh"))) {
        const bool traditional = lower.contains(QLatin1String("hant")) ||
                                 lower.contains(QLatin1String("tw")) ||
                                 lower.contains(QLatin1String("hk"));
        return traditional ? AppLanguage::ZhHant : AppLanguage::ZhHans;
    }
    // Region-specific codes first, so that pt-BR is not taken for plain Portuguese.
    for (const auto &entry : languageTable) {
        if (entry.language == AppLanguage::System)
            continue;
        const QString code = QString::fromLatin1(entry.code).toLower();
        // Prefix match, so "pt-BR" and "pt-br-…" both give PtBR.
        if (code.contains(QLatin1Char('-')) && lower.startsWith(code))
            return entry.language;
    }
    // Otherwise the part before the first hyphen must match a code exactly: "de-AT" gives De,
    // "pt-PT" gives Pt, and "" or "xx" give nullopt.
    const QStringList pieces = lower.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString primary = pieces.isEmpty() ? lower : pieces.first();
    return appLanguage(primary);
}

// An explicit choice wins. For System, the first listed identifier that maps to a real language
// wins, else English. For example, ["xx", "fr-CA"] gives Fr.
AppLanguage resolvedLanguage(AppLanguage choice, const QStringList &preferredLanguages)
{
    if (choice != AppLanguage::System)
        return choice;
    for (const QString &identifier : preferredLanguages) {
        const auto language = appLanguageFromPreferredCode(identifier);
        // An identifier of "system" maps to System, so it is skipped here.
        if (language && *language != AppLanguage::System)
            return *language;
    }
    return AppLanguage::En;
}

// System gets its label through localizedText, with a Japanese and an English form; every other
// language is named in itself.
QString displayName(AppLanguage language)
{
    if (language == AppLanguage::System)
        return localizedText(QStringLiteral("システムに従う"), QStringLiteral("Follow system"));
    return QString::fromUtf16(info(language).nativeName);
}

// Empty for System, or when either language tag fails to parse.
QString displayName(AppLanguage language, const QLocale &in)
{
    if (language == AppLanguage::System)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale named = icu::Locale::forLanguageTag(info(language).code, status);
    const icu::Locale reader = icu::Locale::forLanguageTag(in.bcp47Name().toStdString(), status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString name;
    named.getDisplayName(reader, name);
    // getBuffer returns UTF-16 units, which QString takes as they are.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(name.getBuffer()), name.length());
    // Without a name of its own the data answers with the bare code.
    return text == QLatin1String(info(language).code) ? QString() : text;
}

// Arabic and Hebrew are the table's right-to-left languages.
bool isRightToLeftLanguage(AppLanguage language)
{
    return language == AppLanguage::Ar || language == AppLanguage::He;
}

} // namespace Core
