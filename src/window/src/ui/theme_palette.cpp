/*
 * Turns a theme choice into the application's QPalette. themePalette uses a preset only when the
 * appearance is not System and a preset is given. Otherwise it uses a fixed dark set when the
 * desktop prefers dark, and otherwise returns the caller's standard palette unchanged.
 * presetColours maps a preset onto the seven PaletteColours, choosing text greys by isDark. build
 * spreads those seven over the palette roles, deriving bevel shades from the button colour and
 * highlighted text from the accent.
 */
#include "theme_palette.h"

#include <QColor>

namespace Window::Ui {
namespace {

// The seven colours a theme supplies; build derives every other role it sets from these.
struct PaletteColours
{
    QColor window;
    QColor base;
    QColor alternateBase;
    QColor button;
    QColor text;
    QColor disabledText;
    QColor accent;
};

QColor readableOn(const QColor &background)
{
    // A background of lightness 100 gets white text and one of 200 gets black; at exactly 140 the
    // text is black.
    return background.lightness() < 140 ? QColor(Qt::white) : QColor(Qt::black);
}

QPalette build(const PaletteColours &c)
{
    // A default QPalette starts from the application's default palette, so any role not set below
    // keeps that value.
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::ToolTipBase, c.base);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, c.disabledText);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, c.accent);
    p.setColor(QPalette::HighlightedText, readableOn(c.accent));
    p.setColor(QPalette::Link, c.accent);
    // darker and lighter take percentages: 120 divides the colour's value by 1.2, and 150
    // multiplies it by 1.5.
    p.setColor(QPalette::LinkVisited, c.accent.darker(120));
    p.setColor(QPalette::Light, c.button.lighter(150));
    p.setColor(QPalette::Midlight, c.button.lighter(125));
    p.setColor(QPalette::Mid, c.button.darker(130));
    p.setColor(QPalette::Dark, c.button.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group sets every group, so these Disabled overrides must come after the
    // calls above or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.button.darker(120));
    return p;
}

PaletteColours presetColours(const Core::ThemePreset &preset)
{
    const QColor text = preset.isDark ? QColor(0xE6E6E6) : QColor(0x1F1F1F);
    const QColor disabled = preset.isDark ? QColor(0x7A7A7A) : QColor(0x9A9A9A);
    // The braces fill PaletteColours in field order: the surface serves as both window and button,
    // and alternateBase is the base blended slightly toward white.
    return {preset.surface, preset.base, Core::blendedTowardWhite(preset.base, 0.04),
            preset.surface, text,        disabled,
            preset.accent};
}

// A neutral dark palette for a desktop that prefers dark without naming colours.
PaletteColours systemDarkColours()
{
    return {QColor(0x2D2D2D), QColor(0x1E1E1E), QColor(0x262626), QColor(0x353535),
            QColor(0xE6E6E6), QColor(0x7A7A7A), QColor(0x3D7AD6)};
}

} // namespace

QPalette themePalette(Core::AppTheme::Appearance appearance,
                      const std::optional<Core::ThemePreset> &preset, bool desktopPrefersDark,
                      const QPalette &standard)
{
    // A System appearance ignores any preset, and a non-System appearance without a preset falls
    // through to the desktop check.
    if (appearance != Core::AppTheme::Appearance::System && preset)
        return build(presetColours(*preset));
    return desktopPrefersDark ? build(systemDarkColours()) : standard;
}

} // namespace Window::Ui
