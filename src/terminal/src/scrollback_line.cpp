#include "terminal/scrollback_line.h"

#include <QList>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Terminal {
namespace {

// The packed form: a header, the attribute runs, then one entry per cell that is not the
// right half of a two-cell character: its code point in UTF-8, led by a marker byte
// where it is not a plain one-cell character, and followed by its combining marks.
struct Header
{
    std::uint16_t cells;
    std::uint16_t runs;
    std::uint8_t wrapped;
    std::uint8_t flags;
};
constexpr std::size_t headerSize = 6;
// The runs of the line carry an underline colour; few lines have one, and the runs of
// the others leave it out.
constexpr std::uint8_t underlineColours = 0x01;

struct Run
{
    std::uint16_t column;
    std::uint16_t styles;
    std::uint32_t foreground;
    std::uint32_t background;
    std::uint32_t underline;
};
constexpr std::size_t shortRunSize = 12;
constexpr std::size_t longRunSize = 16;
// Runs are copied into the packed form as they lie in memory, without their underline
// colour where no run has one.
static_assert(sizeof(Run) == longRunSize && offsetof(Run, styles) == 2 &&
              offsetof(Run, foreground) == 4 && offsetof(Run, background) == 8 &&
              offsetof(Run, underline) == shortRunSize);

enum Marker : std::uint8_t
{
    EmptyCell = 0x00,
    WideCharacter = 0x01,
    ControlCharacter = 0x02,
    MarksStart = 0x03,
    MarksEnd = 0x04,
    LoneContinuation = 0x05,
};

// Writes the code point as UTF-8 at `out` (room for four bytes); returns the end.
inline std::uint8_t *appendUtf8(std::uint8_t *out, char32_t code)
{
    if (code < 0x80) {
        *out++ = static_cast<std::uint8_t>(code);
        return out;
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x800) {
        *out++ = static_cast<std::uint8_t>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        *out++ = static_cast<std::uint8_t>(0xE0 | (code >> 12));
        *out++ = static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F));
    } else {
        *out++ = static_cast<std::uint8_t>(0xF0 | (code >> 18));
        *out++ = static_cast<std::uint8_t>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F));
    }
    *out++ = static_cast<std::uint8_t>(0x80 | (code & 0x3F));
    return out;
}

// Reads one code point that appendUtf8 wrote.
char32_t readUtf8(const std::uint8_t *&at)
{
    const std::uint8_t lead = *at++;
    if (lead < 0x80)
        return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t code = lead & (0x3F >> extra);
    for (int index = 0; index < extra; ++index)
        code = (code << 6) | (*at++ & 0x3F);
    return code;
}

Run toRun(int column, const CellAttributes &attributes)
{
    return {static_cast<std::uint16_t>(column), attributes.styles,
            std::bit_cast<std::uint32_t>(attributes.foreground),
            std::bit_cast<std::uint32_t>(attributes.background),
            std::bit_cast<std::uint32_t>(attributes.underline)};
}

CellAttributes fromRun(const Run &run)
{
    CellAttributes attributes;
    attributes.styles = run.styles;
    attributes.foreground = std::bit_cast<Color>(run.foreground);
    attributes.background = std::bit_cast<Color>(run.background);
    attributes.underline = std::bit_cast<Color>(run.underline);
    return attributes;
}

// A cell's colours and styles, in two numbers that compare in two instructions: the
// first and the last eight of their fourteen bytes, which overlap.
struct AttributeBits
{
    std::uint64_t first;
    std::uint64_t last;

    explicit AttributeBits(const Cell &cell)
    {
        static_assert(sizeof(CellAttributes) == 14 &&
                      std::has_unique_object_representations_v<CellAttributes>);
        const auto *bytes = reinterpret_cast<const unsigned char *>(&cell.attributes);
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + sizeof(CellAttributes) - sizeof last, sizeof last);
    }
    bool operator!=(const AttributeBits &other) const
    {
        return first != other.first || last != other.last;
    }
};

// The attribute runs of the first `length` cells, written from `runs` on; returns their
// end.
Run *packRuns(const Cell *cells, int length, Run *runs)
{
    if (length == 0)
        return runs;
    *runs++ = toRun(0, cells[0].attributes);
    AttributeBits current(cells[0]);
    for (int column = 1; column < length; ++column) {
        const AttributeBits here(cells[column]);
        if (here != current) {
            current = here;
            *runs++ = toRun(column, cells[column].attributes);
        }
    }
    return runs;
}

// Where packing the text has got to: the next byte to write, and whether the cell before
// was the left half of a two-cell character. The buffer has room for five bytes for every
// cell still to come; only combining marks, which are rare, make more room as they come.
struct TextEnd
{
    std::uint8_t *out;
    bool afterWide;
};

// The combining marks of the cell at `column`, between their markers.
std::uint8_t *packMarks(const ScreenLine &line, int column, int length,
                        std::vector<std::uint8_t> &buffer, std::uint8_t *out)
{
    const QList<uint> codes = line.characterText(column).toUcs4();
    // Room for the marks and for the cells still to come, at five bytes each.
    const auto used = static_cast<std::size_t>(out - buffer.data());
    buffer.resize(used + 2 + static_cast<std::size_t>(codes.size()) * 4 +
                  static_cast<std::size_t>(length - column) * 5);
    out = buffer.data() + used;
    *out++ = MarksStart;
    for (qsizetype index = 1; index < codes.size(); ++index)
        out = appendUtf8(out, codes.at(index));
    *out++ = MarksEnd;
    return out;
}

// A cell other than plain ASCII or a two-cell character of the first plane, both without
// marks.
Q_NEVER_INLINE TextEnd packOther(const ScreenLine &line, int column, int length,
                                 std::vector<std::uint8_t> &buffer, TextEnd text)
{
    const Cell &cell = line.cells()[column];
    std::uint8_t *out = text.out;
    if (cell.isContinuation()) {
        if (!text.afterWide)
            *out++ = LoneContinuation;
        return {out, false};
    }
    const bool wide = cell.width == 2;
    if (cell.isEmpty()) {
        *out++ = EmptyCell;
    } else {
        if (wide)
            *out++ = WideCharacter;
        else if (cell.code < 0x20)
            *out++ = ControlCharacter;
        out = appendUtf8(out, cell.code);
    }
    if (cell.hasMarks)
        out = packMarks(line, column, length, buffer, out);
    return {out, wide};
}

// The text of the first `length` cells, one entry per cell that is not the right half of
// a two-cell character, written into `buffer` from its start; returns the end.
std::uint8_t *packText(const ScreenLine &line, int length, std::vector<std::uint8_t> &buffer)
{
    const Cell *cells = line.cells().data();
    TextEnd text{buffer.data(), false};
    for (int column = 0; column < length; ++column) {
        const Cell &cell = cells[column];
        if (!cell.hasMarks) {
            // Plain ASCII, the bulk of most lines, is its own byte.
            if (cell.code >= 0x20 && cell.code < 0x80) {
                *text.out++ = static_cast<std::uint8_t>(cell.code);
                text.afterWide = false;
                continue;
            }
            // A two-cell character of the first plane, the bulk of East Asian text, is its
            // marker and three bytes; its right half, which writes nothing, is passed
            // over with it.
            if (cell.width == 2 && cell.code >= 0x800 && cell.code < 0x10000 &&
                (cell.code < 0xD800 || cell.code > 0xDFFF) && column + 1 < length &&
                cells[column + 1].isContinuation()) {
                std::uint8_t *out = text.out;
                out[0] = WideCharacter;
                out[1] = static_cast<std::uint8_t>(0xE0 | (cell.code >> 12));
                out[2] = static_cast<std::uint8_t>(0x80 | ((cell.code >> 6) & 0x3F));
                out[3] = static_cast<std::uint8_t>(0x80 | (cell.code & 0x3F));
                text = {out + 4, false};
                ++column;
                continue;
            }
        }
        text = packOther(line, column, length, buffer, text);
    }
    return text.out;
}

} // namespace

ScrollbackLine::ScrollbackLine(const ScreenLine &line)
{
    const int length = std::min(line.keptLength(), 0xFFFF);
    // Every line that leaves the screen is packed: the runs and text are gathered in
    // buffers kept for the next line, so a line costs one allocation, its own. The runs
    // and the text are each gathered in a loop of their own, through plain pointers into
    // buffers sized before it starts (at most one run and five bytes per cell), so that
    // neither checks room.
    thread_local std::vector<Run> runBuffer;
    thread_local std::vector<std::uint8_t> textBuffer;
    const auto cellCount = static_cast<std::size_t>(length);
    if (runBuffer.size() < cellCount)
        runBuffer.resize(cellCount);
    if (textBuffer.size() < cellCount * 5)
        textBuffer.resize(cellCount * 5);
    Run *const runsStart = runBuffer.data();
    const Run *const runsEnd = packRuns(line.cells().data(), length, runsStart);
    const std::uint8_t *const textEnd = packText(line, length, textBuffer);

    const auto runCount = static_cast<std::size_t>(runsEnd - runsStart);
    const auto textSize = static_cast<std::size_t>(textEnd - textBuffer.data());
    const bool underlined = std::any_of(runsStart, runsStart + runCount,
                                        [](const Run &run) { return run.underline != 0; });
    const std::size_t runSize = underlined ? longRunSize : shortRunSize;
    const Header header{static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(runCount),
                        static_cast<std::uint8_t>(line.isWrapped() ? 1 : 0),
                        underlined ? underlineColours : std::uint8_t(0)};
    m_size = static_cast<std::uint32_t>(headerSize + runCount * runSize + textSize);
    m_data = std::make_unique_for_overwrite<std::uint8_t[]>(m_size);
    std::uint8_t *packed = m_data.get();
    std::memcpy(packed, &header.cells, 2);
    std::memcpy(packed + 2, &header.runs, 2);
    packed[4] = header.wrapped;
    packed[5] = header.flags;
    packed += headerSize;
    if (underlined) {
        std::memcpy(packed, runsStart, runCount * runSize);
    } else {
        for (const Run *run = runsStart; run != runsEnd; ++run)
            std::memcpy(packed + (run - runsStart) * runSize, run, runSize);
    }
    if (textSize > 0)
        std::memcpy(packed + runCount * runSize, textBuffer.data(), textSize);
}

int ScrollbackLine::length() const
{
    if (!m_data)
        return 0;
    std::uint16_t cells = 0;
    std::memcpy(&cells, m_data.get(), 2);
    return cells;
}

bool ScrollbackLine::isWrapped() const
{
    return m_data && m_data[4] != 0;
}

ScreenLine ScrollbackLine::unpacked() const
{
    const int cells = length();
    ScreenLine line(cells);
    if (!m_data)
        return line;
    line.setWrapped(isWrapped());
    std::uint16_t runCount = 0;
    std::memcpy(&runCount, m_data.get() + 2, 2);
    const std::size_t runSize = (m_data[5] & underlineColours) != 0 ? longRunSize : shortRunSize;
    const std::uint8_t *at = m_data.get() + headerSize;
    std::vector<Run> runs(runCount, Run{});
    for (Run &run : runs) {
        std::memcpy(&run, at, runSize);
        at += runSize;
    }
    const std::uint8_t *end = m_data.get() + m_size;
    std::size_t nextRun = 0;
    CellAttributes attributes;
    const auto attributesAt = [&](int column) {
        while (nextRun < runs.size() && runs[nextRun].column <= column)
            attributes = fromRun(runs[nextRun++]);
        return attributes;
    };
    int column = 0;
    while (column < cells && at < end) {
        const CellAttributes here = attributesAt(column);
        const std::uint8_t marker = *at;
        if (marker == EmptyCell) {
            ++at;
            line.erase(column, column + 1, here);
            ++column;
            continue;
        }
        if (marker == LoneContinuation) {
            ++at;
            line.setContinuation(column, here);
            ++column;
            continue;
        }
        int width = 1;
        if (marker == WideCharacter || marker == ControlCharacter) {
            width = marker == WideCharacter ? 2 : 1;
            ++at;
        }
        char32_t codes[8];
        int count = 0;
        codes[count++] = readUtf8(at);
        if (at < end && *at == MarksStart) {
            ++at;
            while (at < end && *at != MarksEnd) {
                const char32_t mark = readUtf8(at);
                if (count < 8)
                    codes[count++] = mark;
            }
            ++at;
        }
        line.put(column, codes, count, width, here);
        if (width == 2 && column + 1 < cells)
            line.setAttributes(column + 1, attributesAt(column + 1));
        column += width;
    }
    return line;
}

} // namespace Terminal
