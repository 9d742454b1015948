/*
 * Builds the default colors and the 256-entry palette, and turns a cell's stored colors and styles
 * into the colors it is painted in. Entries 0 to 15 come from a fixed list, 16 to 231 from a 6x6x6
 * cube and 232 to 255 from a grey ramp. Per cell, resolve picks the default, a direct RGB value or
 * a palette entry, and cellColors then applies reverse, selection, dim and invisible.
 */
#include "terminal/terminal_colors.h"

#include <algorithm>

namespace Terminal {
namespace {

QColor cubeColor(int index)
{
    // The 6x6x6 cube of xterm: levels 0, 95, 135, 175, 215, 255.
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    // The offset's base-6 digits pick the levels: index 196 gives offset 180, hence levels[5],
    // levels[0], levels[0], that is (255, 0, 0).
    const int offset = index - 16;
    return QColor(levels[(offset / 36) % 6], levels[(offset / 6) % 6], levels[offset % 6]);
}

QColor greyColor(int index)
{
    // Steps of 10 from 8: index 232 gives 8 and index 255 gives 238, so the ramp reaches neither
    // black nor white.
    const int level = 8 + (index - 232) * 10;
    return QColor(level, level, level);
}

QColor blend(const QColor &from, const QColor &to, double amount)
{
    return QColor::fromRgbF(
        static_cast<float>(from.redF() + (to.redF() - from.redF()) * amount),
        static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * amount),
        static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

} // namespace

TerminalColors TerminalColors::defaults()
{
    TerminalColors colors;
    colors.foreground = QColor(0xd4, 0xd4, 0xd4);
    colors.background = QColor(0x1e, 0x1e, 0x1e);
    colors.cursor = QColor(0xd4, 0xd4, 0xd4);
    colors.cursorText = QColor(0x1e, 0x1e, 0x1e);
    colors.selection = QColor(0x26, 0x4f, 0x78);
    // The dark eight keep enough contrast on white, the bright eight on black; blue in
    // particular is light enough to read on a dark background.
    const std::array<QColor, 16> named{
        QColor(0x00, 0x00, 0x00), QColor(0xcd, 0x31, 0x31), QColor(0x0d, 0xbc, 0x79),
        QColor(0xb5, 0x9a, 0x00), QColor(0x24, 0x72, 0xc8), QColor(0xbc, 0x3f, 0xbc),
        QColor(0x11, 0xa8, 0xcd), QColor(0xe5, 0xe5, 0xe5), QColor(0x66, 0x66, 0x66),
        QColor(0xf1, 0x4c, 0x4c), QColor(0x23, 0xd1, 0x8b), QColor(0xf5, 0xf5, 0x43),
        QColor(0x3b, 0x8e, 0xea), QColor(0xd6, 0x70, 0xd6), QColor(0x29, 0xb8, 0xdb),
        QColor(0xff, 0xff, 0xff),
    };
    std::copy(named.begin(), named.end(), colors.palette.begin());
    for (int index = 16; index < 232; ++index)
        colors.palette[index] = cubeColor(index);
    for (int index = 232; index < 256; ++index)
        colors.palette[index] = greyColor(index);
    return colors;
}

QColor TerminalColors::resolve(Color color, bool isForeground) const
{
    switch (color.kind()) {
    case Color::Kind::Default:
        return isForeground ? foreground : background;
    case Color::Kind::Rgb:
        return QColor(color.red(), color.green(), color.blue());
    case Color::Kind::Indexed:
        break;
    }
    return palette[color.index()];
}

CellColors cellColors(const CellAttributes &attributes, const TerminalColors &colors,
                      bool screenReversed, bool selected)
{
    CellColors result{colors.resolve(attributes.foreground, true),
                      colors.resolve(attributes.background, false), QColor()};
    // Swaps when exactly one of the cell's reverse style and the screen-wide reverse mode is set;
    // both together cancel out.
    if (attributes.has(CellStyle::Reverse) != screenReversed)
        std::swap(result.foreground, result.background);
    // Selection comes after the swap, so it always shows as the selection color, and dim and
    // invisible then work against it.
    if (selected)
        result.background = colors.selection;
    if (attributes.has(CellStyle::Dim))
        result.foreground = blend(result.foreground, result.background, 0.5);
    if (attributes.has(CellStyle::Invisible))
        result.foreground = result.background;
    // An underline with no color of its own, or on an invisible cell, follows the final
    // foreground.
    result.underline = attributes.underline.isDefault() || attributes.has(CellStyle::Invisible)
                           ? result.foreground
                           : colors.resolve(attributes.underline, true);
    return result;
}

} // namespace Terminal
