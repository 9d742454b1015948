/*
 * Defines the built-in terminal colour themes, turns a theme into the emulator's colours, and
 * keeps the chosen theme id in user defaults. A theme holds hex strings, and appliedTo parses them
 * over the current colours, keeping the current value wherever a string fails to parse. The system
 * id instead takes its colours from the widget palette and resets the 16 ANSI colours to the
 * defaults. TerminalThemeStore reads the id on construction and on reload; setId stores it and
 * posts a change notice.
 */
#include "terminal/terminal_theme.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "terminal/emulator.h"
#include "terminal_settings.h"

#include <algorithm>
#include <cctype>

namespace Terminal {
namespace {

QStringList words(const char *text)
{
    // Splits on single spaces without trimming, so a doubled space yields an empty entry, which
    // colorFromHex later rejects.
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

TerminalTheme builtin(const char *id, const char *name, const char *colors, const char *normal,
                      const char *bright)
{
    // The four colour words fill, in order, the four fields that follow the name. The normal and
    // bright words are joined to give ANSI colours 0–7, then 8–15.
    const QStringList four = words(colors);
    return {QString::fromLatin1(id),
            QString::fromLatin1(name),
            four.at(0),
            four.at(1),
            four.at(2),
            four.at(3),
            words(normal) + words(bright)};
}

QList<TerminalTheme> makeBuiltins()
{
    // Solarized Dark and Solarized Light share these ANSI lists and differ only in their four main
    // colours.
    const char *solarizedNormal = "#073642 #dc322f #859900 #b58900 #268bd2 #d33682 #2aa198 #eee8d5";
    const char *solarizedBright = "#586e75 #cb4b16 #586e75 #657b83 #839496 #6c71c4 #93a1a1 #fdf6e3";
    return {
        builtin("tokyo-night", "Tokyo Night", "#0b0e14 #c5c9d0 #7aa2f7 #283457",
                "#15161e #f7768e #9ece6a #e0af68 #7aa2f7 #bb9af7 #7dcfff #a9b1d6",
                "#414868 #f7768e #9ece6a #e0af68 #7aa2f7 #bb9af7 #7dcfff #c0caf5"),
        builtin("one-dark", "One Dark", "#282c34 #abb2bf #528bff #3e4451",
                "#282c34 #e06c75 #98c379 #e5c07b #61afef #c678dd #56b6c2 #abb2bf",
                "#545862 #e06c75 #98c379 #e5c07b #61afef #c678dd #56b6c2 #c8ccd4"),
        builtin("catppuccin-mocha", "Catppuccin Mocha", "#1e1e2e #cdd6f4 #f5e0dc #585b70",
                "#45475a #f38ba8 #a6e3a1 #f9e2af #89b4fa #f5c2e7 #94e2d5 #bac2de",
                "#585b70 #f38ba8 #a6e3a1 #f9e2af #89b4fa #f5c2e7 #94e2d5 #a6adc8"),
        builtin("gruvbox-dark", "Gruvbox Dark", "#282828 #ebdbb2 #ebdbb2 #504945",
                "#282828 #cc241d #98971a #d79921 #458588 #b16286 #689d6a #a89984",
                "#928374 #fb4934 #b8bb26 #fabd2f #83a598 #d3869b #8ec07c #ebdbb2"),
        builtin("github-dark", "GitHub Dark", "#0d1117 #c9d1d9 #58a6ff #264f78",
                "#484f58 #ff7b72 #3fb950 #d29922 #58a6ff #bc8cff #39c5cf #b1bac4",
                "#6e7681 #ffa198 #56d364 #e3b341 #79c0ff #d2a8ff #56d4dd #f0f6fc"),
        builtin("solarized-dark", "Solarized Dark", "#002b36 #93a1a1 #93a1a1 #073642",
                solarizedNormal, solarizedBright),
        builtin("solarized-light", "Solarized Light", "#fdf6e3 #657b83 #586e75 #eee8d5",
                solarizedNormal, solarizedBright),
        builtin("github-light", "GitHub Light", "#ffffff #24292f #0969da #b6d7ff",
                "#24292f #cf222e #116329 #4d2d00 #0969da #8250df #1b7c83 #6e7781",
                "#57606a #a40e26 #1a7f37 #633c01 #218bff #a475f9 #3192aa #8c959f"),
    };
}

void setIfParsed(QColor &color, const QString &text)
{
    // A string that does not parse, such as the system theme's empty ones, leaves the colour as it
    // was.
    if (const std::optional<QColor> parsed = colorFromHex(text))
        color = *parsed;
}

} // namespace

TerminalTheme TerminalTheme::system()
{
    // Only the id is set, and every colour string is empty; appliedTo recognises this theme by its
    // id.
    return {Settings::systemThemeId, {}, {}, {}, {}, {}, {}};
}

const QList<TerminalTheme> &TerminalTheme::builtins()
{
    // A function-local static, built on the first call.
    static const QList<TerminalTheme> themes = makeBuiltins();
    return themes;
}

TerminalTheme TerminalTheme::theme(const QString &id)
{
    for (const TerminalTheme &theme : builtins()) {
        if (theme.id == id)
            return theme;
    }
    // An unknown id, including the system id itself, falls back to the system theme, so a stale
    // stored id shows system colours.
    return system();
}

std::optional<std::array<QColor, 16>> TerminalTheme::ansiColors() const
{
    // All or nothing: a wrong count or any bad entry gives nullopt, and appliedTo then keeps the
    // whole current palette.
    if (ansi.size() != 16)
        return std::nullopt;
    std::array<QColor, 16> colors;
    for (int index = 0; index < 16; ++index) {
        const std::optional<QColor> color = colorFromHex(ansi.at(index));
        if (!color)
            return std::nullopt;
        colors[index] = *color;
    }
    return colors;
}

TerminalColors TerminalTheme::appliedTo(const TerminalColors &current,
                                        const QPalette &systemPalette) const
{
    TerminalColors colors = current;
    if (id == Settings::systemThemeId) {
        colors.foreground = systemPalette.color(QPalette::Text);
        colors.background = systemPalette.color(QPalette::Base);
        colors.cursor = systemPalette.color(QPalette::Text);
        colors.cursorText = systemPalette.color(QPalette::Base);
        colors.selection = systemPalette.color(QPalette::Highlight);
        // The palette is reset so that a previous theme's ANSI colours do not stay behind.
        colors.palette = TerminalColors::defaults().palette;
        return colors;
    }
    if (const std::optional<std::array<QColor, 16>> palette = ansiColors())
        std::copy(palette->begin(), palette->end(), colors.palette.begin());
    setIfParsed(colors.foreground, foreground);
    setIfParsed(colors.background, background);
    setIfParsed(colors.cursor, cursor);
    // The cursor text takes the background colour, so the character under a block cursor is drawn
    // in the background colour.
    setIfParsed(colors.cursorText, background);
    setIfParsed(colors.selection, selection);
    return colors;
}

void applyTheme(const TerminalTheme &theme, Emulator &emulator, const QPalette &systemPalette)
{
    emulator.setColors(theme.appliedTo(emulator.themeColors(), systemPalette));
}

// Accepts "rrggbb", with or without "#", surrounded by spaces or tabs: " #1E1e2e\t" gives (30, 30,
// 46). Three-digit and alpha forms are rejected.
std::optional<QColor> colorFromHex(const QString &text)
{
    QString digits = text;
    while (!digits.isEmpty() && (digits.front() == u' ' || digits.front() == u'\t'))
        digits.remove(0, 1);
    while (!digits.isEmpty() && (digits.back() == u' ' || digits.back() == u'\t'))
        digits.chop(1);
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    if (digits.size() != 6)
        return std::nullopt;
    for (const QChar character : digits) {
        // The range test comes first because std::isxdigit takes only values representable as
        // unsigned char.
        if (character.unicode() > 0x7F || !std::isxdigit(character.unicode()))
            return std::nullopt;
    }
    const uint value = digits.toUInt(nullptr, 16);
    // For "7aa2f7", value is 0x7AA2F7, giving red 122, green 162 and blue 247.
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

TerminalThemeStore::TerminalThemeStore(Core::UserDefaults &defaults,
                                       Core::NotificationCenter &center, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_center(center)
{
    reload();
}

void TerminalThemeStore::reload()
{
    // A missing value reads as the system id.
    m_id = m_defaults.text(Settings::themeId.name(), Settings::systemThemeId);
}

void TerminalThemeStore::setId(const QString &id)
{
    m_id = id;
    Settings::themeId.write(m_defaults, id);
    // The write comes before the notice, so listeners that read defaults see the new id.
    m_center.post(Core::Names::tessalineTerminalThemeChanged);
}

} // namespace Terminal
