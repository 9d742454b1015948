#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Core {

// The interface languages the user can choose from, in the order of the settings'
// picker. `System` follows the desktop's preferred languages; Japanese and English show
// the texts written in the code; every other language looks the English text up in
// its translation table.
enum class AppLanguage
{
    System,
    Ja,
    En,
    De,
    Fr,
    Es,
    It,
    Nl,
    Pt,
    PtBR,
    Ru,
    Pl,
    Tr,
    Sv,
    Da,
    Fi,
    Nb,
    Cs,
    El,
    Hu,
    Ro,
    Sk,
    Uk,
    ZhHans,
    ZhHant,
    Ko,
    Th,
    Vi,
    Id,
    Ms,
    Hi,
    Ar,
    He,
};

inline constexpr int appLanguageCount = 33;

// Every language in declared order.
const std::array<AppLanguage, appLanguageCount> &allAppLanguages();

// The language code ("ja", "pt-BR", "zh-Hant", "system"); it is what gets stored.
QString rawValue(AppLanguage language);

// Exactly one of the 33 codes, compared case-sensitively; anything else gives none.
std::optional<AppLanguage> appLanguage(const QString &rawValue);

// One entry of the desktop's preferred-language list ("en-US", "zh-Hant-TW", "pt-BR")
// mapped to a language, or none.
std::optional<AppLanguage> appLanguageFromPreferredCode(const QString &identifier);

// What a choice stands for: itself, or for System the first preferred language we
// know, else English.
AppLanguage resolvedLanguage(AppLanguage choice, const QStringList &preferredLanguages);

// The language's own name; only System's name is translated.
QString displayName(AppLanguage language);

// Arabic and Hebrew turn the window's layout to right-to-left.
bool isRightToLeftLanguage(AppLanguage language);

} // namespace Core
