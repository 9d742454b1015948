#include "pen_changes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace Terminal {
namespace {

// No SGR sequence the scanner lets through holds more parameters than this.
constexpr int maxParameters = 32;
constexpr int missing = -1;
// Larger numbers are as good as infinite: no part followed here takes one.
constexpr int parameterCeiling = 100'000;

constexpr auto underlineStyles = static_cast<std::uint16_t>(
    int(CellStyle::Underline) | int(CellStyle::DoubleUnderline) | int(CellStyle::CurlyUnderline));

struct Parameters
{
    // Only the first `count` are set.
    std::array<int, maxParameters> values;
    int count = 0;
};

// The numbers between "ESC [" and "m"; false for anything but digits and semicolons.
bool readParameters(QByteArrayView sgr, Parameters &parameters)
{
    if (sgr.size() < 3 || sgr[0] != '\x1b' || sgr[1] != '[' || sgr.back() != 'm')
        return false;
    // In locals: the count would be read again after every byte written.
    int count = 0;
    int value = missing;
    const char *const end = sgr.data() + sgr.size() - 1;
    for (const char *at = sgr.data() + 2; at != end; ++at) {
        const auto digit = static_cast<unsigned>(*at - '0');
        if (digit < 10) {
            value = value == missing           ? int(digit)
                    : value < parameterCeiling ? value * 10 + int(digit)
                                               : value;
            continue;
        }
        if (*at != ';' || count + 1 == maxParameters)
            return false;
        parameters.values[count++] = value;
        value = missing;
    }
    parameters.values[count++] = value;
    parameters.count = count;
    return true;
}

bool isByte(int value)
{
    return value >= 0 && value <= 255;
}

// The colour of "38" or "48" whose kind stands at `index`; the index after it, or 0 when
// it is not one followed here.
int readColour(const Parameters &parameters, int index, Color &colour)
{
    const auto &values = parameters.values;
    if (index < parameters.count && values[index] == 5 && index + 1 < parameters.count &&
        isByte(values[index + 1])) {
        colour = Color::indexed(values[index + 1]);
        return index + 2;
    }
    if (index < parameters.count && values[index] == 2 && index + 3 < parameters.count &&
        isByte(values[index + 1]) && isByte(values[index + 2]) && isByte(values[index + 3])) {
        colour = Color::rgb(values[index + 1], values[index + 2], values[index + 3]);
        return index + 4;
    }
    return 0;
}

// The styles a single code turns on and another turns off, for reading a sequence and
// for writing one.
struct StyleCodes
{
    CellStyle style;
    int on;
    int off;
};
constexpr std::array<StyleCodes, 5> styleCodes{{{CellStyle::Bold, 1, 22},
                                                {CellStyle::Italic, 3, 23},
                                                {CellStyle::Blink, 5, 25},
                                                {CellStyle::Reverse, 7, 27},
                                                {CellStyle::Strike, 9, 29}}};

// Turns a style on or off for the codes that do; false for any other code.
bool applyStyle(int code, CellAttributes &pen)
{
    if (code == 4 || code == 24) {
        pen.styles = static_cast<std::uint16_t>(pen.styles & ~underlineStyles);
        pen.set(CellStyle::Underline, code == 4);
        return true;
    }
    for (const StyleCodes &codes : styleCodes) {
        if (code == codes.on || code == codes.off) {
            pen.set(codes.style, code == codes.on);
            return true;
        }
    }
    return false;
}

// Sets a colour for the codes of one number; false for any other code.
bool applyPlainColour(int code, CellAttributes &pen)
{
    if (code >= 30 && code <= 37)
        pen.foreground = Color::indexed(code - 30);
    else if (code >= 90 && code <= 97)
        pen.foreground = Color::indexed(code - 90 + 8);
    else if (code == 39)
        pen.foreground = {};
    else if (code >= 40 && code <= 47)
        pen.background = Color::indexed(code - 40);
    else if (code >= 100 && code <= 107)
        pen.background = Color::indexed(code - 100 + 8);
    else if (code == 49)
        pen.background = {};
    else
        return false;
    return true;
}

// Writes the parts of an SGR sequence, each followed by ";", into a buffer long enough
// for every part a pen can need.
class PartWriter
{
public:
    explicit PartWriter(char *buffer) : m_at(buffer) {}
    char *end() const { return m_at; }

    void add(std::string_view part)
    {
        for (const char byte : part)
            *m_at++ = byte;
        *m_at++ = ';';
    }
    void addNumber(int number)
    {
        m_at = std::to_chars(m_at, m_at + 3, number).ptr;
        *m_at++ = ';';
    }
    void addColour(Color colour, bool foreground)
    {
        if (colour.isDefault()) {
            addNumber(foreground ? 39 : 49);
        } else if (colour.kind() == Color::Kind::Rgb) {
            add(foreground ? "38;2" : "48;2");
            addNumber(colour.red());
            addNumber(colour.green());
            addNumber(colour.blue());
        } else if (colour.index() < 8) {
            addNumber((foreground ? 30 : 40) + colour.index());
        } else if (colour.index() < 16) {
            addNumber((foreground ? 90 : 100) + colour.index() - 8);
        } else {
            add(foreground ? "38;5" : "48;5");
            addNumber(colour.index());
        }
    }
    void addUnderline(const CellAttributes &pen)
    {
        if (pen.has(CellStyle::CurlyUnderline))
            add("4:3");
        else if (pen.has(CellStyle::DoubleUnderline))
            add("21");
        else
            add(pen.has(CellStyle::Underline) ? "4" : "24");
    }

private:
    char *m_at;
};

} // namespace

bool PenChanges::apply(QByteArrayView sgr, CellAttributes &pen)
{
    Parameters parameters;
    if (!readParameters(sgr, parameters))
        return false;
    CellAttributes next = pen;
    bool reset = false;
    for (int index = 0; index < parameters.count;) {
        const int code = parameters.values[index];
        if (code == missing || code == 0) {
            next = {};
            reset = true;
            ++index;
        } else if (code == 38 || code == 48) {
            Color colour;
            index = readColour(parameters, index + 1, colour);
            if (index == 0)
                return false;
            (code == 38 ? next.foreground : next.background) = colour;
        } else if (applyStyle(code, next) || applyPlainColour(code, next)) {
            ++index;
        } else {
            return false;
        }
    }
    pen = next;
    m_reset = m_reset || reset;
    m_pending = true;
    return true;
}

QByteArrayView PenChanges::take(const CellAttributes &start, const CellAttributes &end)
{
    if (!m_pending)
        return {};
    // After a reset everything the pen holds is set again; otherwise what changed.
    const CellAttributes from = m_reset ? CellAttributes{} : start;
    m_sequence[0] = '\x1b';
    m_sequence[1] = '[';
    PartWriter parts(m_sequence.data() + 2);
    if (m_reset)
        parts.add("0");
    for (const StyleCodes &codes : styleCodes) {
        if (from.has(codes.style) != end.has(codes.style))
            parts.addNumber(end.has(codes.style) ? codes.on : codes.off);
    }
    if ((from.styles & underlineStyles) != (end.styles & underlineStyles))
        parts.addUnderline(end);
    if (from.foreground != end.foreground)
        parts.addColour(end.foreground, true);
    if (from.background != end.background)
        parts.addColour(end.background, false);
    m_pending = false;
    m_reset = false;
    const qsizetype length = parts.end() - m_sequence.data();
    if (length == 2)
        return {};
    // The last part's separator ends the sequence instead.
    m_sequence[length - 1] = 'm';
    return QByteArrayView(m_sequence.data(), length);
}

} // namespace Terminal
