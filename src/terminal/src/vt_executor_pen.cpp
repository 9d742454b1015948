// Select Graphic Rendition: the pen characters are put with.

#include "vt_executor.h"

namespace Terminal {

namespace {

// Exactly one underline flag is left set: 1, 4 and 5 give single, 2 double, 3 curly, and any other
// value, such as 0, clears all three.
void setUnderline(CellAttributes &pen, int style)
{
    pen.set(CellStyle::Underline, style == 1 || style == 4 || style == 5);
    pen.set(CellStyle::DoubleUnderline, style == 2);
    pen.set(CellStyle::CurlyUnderline, style == 3);
}

QByteArray colorText(const Color &color, int base)
{
    // A direct colour is written with an empty colour-space part: foreground red 255, green 0,
    // blue 0 gives 38:2::255:0:0.
    if (color.kind() == Color::Kind::Rgb)
        return QByteArray::number(base + 8) + ":2::" + QByteArray::number(color.red()) + ':' +
               QByteArray::number(color.green()) + ':' + QByteArray::number(color.blue());
    // Indexes 0 to 7 add to base, 8 to 15 use the bright codes (index 9 with base 30 gives 91),
    // and higher ones use base+8:5:n.
    if (color.index() < 8)
        return QByteArray::number(base + color.index());
    if (color.index() < 16)
        return QByteArray::number(base + 60 + color.index() - 8);
    return QByteArray::number(base + 8) + ":5:" + QByteArray::number(color.index());
}

} // namespace

void VtExecutor::selectGraphicRendition(const VtSequence &s)
{
    CellAttributes &pen = m_pen;
    int index = 0;
    // A do-while, so a sequence with no parameters is read once, with its code taken as 0, and
    // resets the pen.
    do {
        // A parameter and the colon-separated parts that follow it.
        int end = index + 1;
        while (end < s.count && s.subparameter[end])
            ++end;
        const int code = s.parameter(index, 0, false);
        const bool hasParts = end > index + 1;
        if (code >= 30 && code <= 37) {
            pen.foreground = Color::indexed(code - 30);
        } else if (code >= 40 && code <= 47) {
            pen.background = Color::indexed(code - 40);
        } else if (code >= 90 && code <= 97) {
            pen.foreground = Color::indexed(code - 90 + 8);
        } else if (code >= 100 && code <= 107) {
            pen.background = Color::indexed(code - 100 + 8);
        } else if (code == 38 || code == 48 || code == 58) {
            Color &color = code == 38   ? pen.foreground
                           : code == 48 ? pen.background
                                        : pen.underline;
            // readColor returns where the next group starts, which in the semicolon form may lie
            // past this group.
            end = readColor(s, index, color);
        } else {
            switch (code) {
            case 0:
                pen = {};
                break;
            case 1:
                pen.set(CellStyle::Bold, true);
                break;
            case 2:
                pen.set(CellStyle::Dim, true);
                break;
            case 3:
                pen.set(CellStyle::Italic, true);
                break;
            case 4:
                // 4 alone is a single underline; 4:0 removes any underline.
                setUnderline(pen, hasParts ? s.parameter(index + 1, 0, false) : 1);
                break;
            case 5:
            case 6:
                pen.set(CellStyle::Blink, true);
                break;
            case 7:
                pen.set(CellStyle::Reverse, true);
                break;
            case 8:
                pen.set(CellStyle::Invisible, true);
                break;
            case 9:
                pen.set(CellStyle::Strike, true);
                break;
            case 21:
                setUnderline(pen, 2);
                break;
            case 22:
                pen.set(CellStyle::Bold, false);
                pen.set(CellStyle::Dim, false);
                break;
            case 23:
                pen.set(CellStyle::Italic, false);
                break;
            case 24:
                setUnderline(pen, 0);
                break;
            case 25:
                pen.set(CellStyle::Blink, false);
                break;
            case 27:
                pen.set(CellStyle::Reverse, false);
                break;
            case 28:
                pen.set(CellStyle::Invisible, false);
                break;
            case 29:
                pen.set(CellStyle::Strike, false);
                break;
            case 39:
                pen.foreground = {};
                break;
            case 49:
                pen.background = {};
                break;
            case 53:
                pen.set(CellStyle::Overline, true);
                break;
            case 55:
                pen.set(CellStyle::Overline, false);
                break;
            case 59:
                pen.underline = {};
                break;
            default:
                break;
            }
        }
        index = end;
    } while (index < s.count);
    // The screen draws later characters with this pen.
    m_screen.setPen(pen);
}

// Reads the extended colour at `index` (38, 48 or 58) into `color`, in its colon form
// (38:5:n, 38:2:r:g:b or 38:2:space:r:g:b) or its semicolon form (38;5;n, 38;2;r;g;b);
// returns the index after it.
int VtExecutor::readColor(const VtSequence &s, int index, Color &color) const
{
    int end = index + 1;
    while (end < s.count && s.subparameter[end])
        ++end;
    const bool colons = end > index + 1;
    const int kind = s.parameter(index + 1, 0, false);
    const auto part = [&s](int at) { return std::clamp(s.parameter(at, 0, false), 0, 255); };
    if (kind == 5) {
        const int last = index + 2;
        // An index outside 0 to 255 leaves the colour unchanged, though its parameters are still
        // consumed.
        if (last < s.count && s.values[last] >= 0 && s.values[last] <= 255)
            color = Color::indexed(s.values[last]);
        // The semicolon form takes three parameters, 38;5;n, capped at the sequence's end.
        return colons ? end : std::min(last + 1, s.count);
    }
    if (kind == 2) {
        // Four parts after the 2 hold a colour space first.
        const int first = colons && end - index - 2 >= 4 ? index + 3 : index + 2;
        // With fewer than three components present the colour stays as it was.
        if (first + 2 < s.count)
            color = Color::rgb(part(first), part(first + 1), part(first + 2));
        return colons ? end : std::min(first + 3, s.count);
    }
    // An unknown kind in the semicolon form ends the reading of the whole sequence.
    return colons ? end : s.count;
}

QByteArray VtExecutor::graphicRenditionText() const
{
    const CellAttributes &pen = m_pen;
    QByteArrayList codes;
    // Codes are emitted in this order, the styles before the colours.
    const std::pair<CellStyle, const char *> styles[] = {
        {CellStyle::Bold, "1"},
        {CellStyle::Dim, "2"},
        {CellStyle::Italic, "3"},
        {CellStyle::Underline, "4"},
        {CellStyle::CurlyUnderline, "4:3"},
        {CellStyle::Blink, "5"},
        {CellStyle::Reverse, "7"},
        {CellStyle::Invisible, "8"},
        {CellStyle::Strike, "9"},
        {CellStyle::DoubleUnderline, "21"},
        {CellStyle::Overline, "53"},
    };
    for (const auto &[style, code] : styles) {
        if (pen.has(style))
            codes.append(code);
    }
    if (!pen.foreground.isDefault())
        codes.append(colorText(pen.foreground, 30));
    if (!pen.background.isDefault())
        codes.append(colorText(pen.background, 40));
    // The underline colour has no short forms.
    if (pen.underline.kind() == Color::Kind::Indexed)
        codes.append("58:5:" + QByteArray::number(pen.underline.index()));
    else if (pen.underline.kind() == Color::Kind::Rgb)
        codes.append(colorText(pen.underline, 50));
    // A pen with nothing set is reported as 0.
    return codes.isEmpty() ? QByteArray("0") : codes.join(';');
}

} // namespace Terminal
