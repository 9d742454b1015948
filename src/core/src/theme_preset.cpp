/*
 * Lists the built-in colour themes and lightens a colour toward white.
 */
#include "core/theme_preset.h"

#include "core/localized_text.h"

namespace Core {

QList<ThemePreset> ThemePreset::all()
{
    // Each preset gives an id, a display name, four colours and a dark flag; only Paper is light,
    // and only its name goes through localizedText.
    return {
        {QStringLiteral("tokyonight"), QStringLiteral("Tokyo Night"), QColor(0x0B0E14),
         QColor(0x161A24), QColor(0x232838), QColor(0x7AA2F7), true},
        {QStringLiteral("nord"), QStringLiteral("Nord"), QColor(0x2E3440), QColor(0x3B4252),
         QColor(0x4C566A), QColor(0x88C0D0), true},
        {QStringLiteral("dracula"), QStringLiteral("Dracula"), QColor(0x21222C), QColor(0x282A36),
         QColor(0x44475A), QColor(0xBD93F9), true},
        {QStringLiteral("gruvbox"), QStringLiteral("Gruvbox"), QColor(0x1D2021), QColor(0x282828),
         QColor(0x504945), QColor(0xFABD2F), true},
        {QStringLiteral("paper"),
         localizedText(QStringLiteral("ペーパー（明るい）"), QStringLiteral("Paper (Light)")),
         QColor(0xEEEAE2), QColor(0xFBF9F4), QColor(0xD9D3C7), QColor(0x2F6FB5), false},
    };
}

QColor blendedTowardWhite(const QColor &color, double fraction)
{
    const QColor rgb = color.toRgb();
    // Each channel moves that fraction of its distance to 1: at 0.5 a channel of 0.2 becomes 0.6;
    // 0 keeps the colour, 1 gives white, and alpha is kept.
    const auto blend = [fraction](float c) { return c + (1.0f - c) * float(fraction); };
    return QColor::fromRgbF(blend(rgb.redF()), blend(rgb.greenF()), blend(rgb.blueF()),
                            rgb.alphaF());
}

} // namespace Core
