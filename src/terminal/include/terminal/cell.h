#pragma once

#include <QtGlobal>

#include <cstdint>

namespace Terminal {

// A cell colour as the program asked for it: the terminal's default, one of the 256
// palette entries, or a 24-bit colour. Turned into pixels only when drawn, so that a
// theme change recolours what is already on the screen.
class Color
{
public:
    enum class Kind : std::uint8_t
    {
        Default,
        Indexed,
        Rgb,
    };

    constexpr Color() = default;
    static constexpr Color indexed(int index)
    {
        return Color(Kind::Indexed, static_cast<std::uint32_t>(index & 0xff));
    }
    static constexpr Color rgb(int red, int green, int blue)
    {
        return Color(Kind::Rgb, static_cast<std::uint32_t>(((red & 0xff) << 16) |
                                                           ((green & 0xff) << 8) | (blue & 0xff)));
    }

    constexpr Kind kind() const { return static_cast<Kind>(m_high >> 8); }
    constexpr bool isDefault() const { return kind() == Kind::Default; }
    constexpr int index() const { return m_low & 0xff; }
    constexpr int red() const { return m_high & 0xff; }
    constexpr int green() const { return m_low >> 8; }
    constexpr int blue() const { return m_low & 0xff; }

    friend constexpr bool operator==(Color, Color) = default;

private:
    constexpr Color(Kind kind, std::uint32_t value)
        : m_high(static_cast<std::uint16_t>((static_cast<std::uint32_t>(kind) << 8) |
                                            ((value >> 16) & 0xff))),
          m_low(static_cast<std::uint16_t>(value & 0xffff))
    {
    }

    // Two halves rather than one 32-bit number: aligned to two bytes, a cell's three
    // colours and its styles fill fourteen bytes with no padding, and the cell stays at
    // twenty.
    std::uint16_t m_high = 0; // the kind, then red
    std::uint16_t m_low = 0;  // green and blue, or the palette index
};

// Style flags of a cell, combined with |.
enum class CellStyle : std::uint16_t
{
    None = 0,
    Bold = 1 << 0,
    Dim = 1 << 1,
    Italic = 1 << 2,
    Underline = 1 << 3,
    Blink = 1 << 4,
    Reverse = 1 << 5,
    Invisible = 1 << 6,
    Strike = 1 << 7,
    DoubleUnderline = 1 << 8,
    CurlyUnderline = 1 << 9,
    Overline = 1 << 10,
};

constexpr CellStyle operator|(CellStyle a, CellStyle b)
{
    return static_cast<CellStyle>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}

// How a cell is drawn: its colours and style flags. The underline colour is the
// foreground's where it is the default.
struct CellAttributes
{
    Color foreground;
    Color background;
    Color underline;
    std::uint16_t styles = 0;

    // Whether the flag, or any of several joined with |, is set.
    bool has(CellStyle style) const { return (styles & static_cast<std::uint16_t>(style)) != 0; }
    void set(CellStyle style, bool on)
    {
        const auto bit = static_cast<std::uint16_t>(style);
        styles = on ? static_cast<std::uint16_t>(styles | bit)
                    : static_cast<std::uint16_t>(styles & ~bit);
    }
    friend bool operator==(const CellAttributes &, const CellAttributes &) = default;
};

// One character cell of the screen. Kept small: ten thousand lines of scroll-back are
// made of these.
struct Cell
{
    // The right half of a two-cell character holds this instead of a character.
    static constexpr char32_t continuation = 0xFFFFFFFF;

    // The first code point of the cell's character; 0 when nothing was ever written
    // there (or it was erased). Combining marks live beside the line (ScreenLine).
    char32_t code = 0;
    std::uint8_t width = 1;
    // Set when the line keeps combining marks for this cell.
    bool hasMarks = false;
    CellAttributes attributes;

    bool isEmpty() const { return code == 0; }
    bool isContinuation() const { return code == continuation; }
};
static_assert(sizeof(Cell) == 20);

} // namespace Terminal
