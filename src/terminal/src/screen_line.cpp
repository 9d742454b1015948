/*
 * Stores one row of terminal cells. A two-column character is a lead cell of width 2 followed by a
 * continuation cell of width 0. Combining marks live in a side list keyed by column and are
 * flagged by hasMarks in the cell. m_extent marks how far cells may differ from default blanks, so
 * erasing and text extraction can stop there. Writing methods mend the edges they touch so that no
 * half of a wide character is left alone, and they clear the marks of the cells they overwrite.
 */
#include "terminal/screen_line.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Terminal {
namespace {

const Cell s_emptyCell{};

void appendCode(QString &text, char32_t code)
{
    // Values beyond the Unicode range or inside the surrogate range cannot be encoded and become
    // U+FFFD.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x10000) {
        text.append(QChar(static_cast<char16_t>(code)));
        return;
    }
    text.append(QChar(QChar::highSurrogate(code)));
    text.append(QChar(QChar::lowSurrogate(code)));
}

bool isBlankForText(const Cell &cell)
{
    // A space with no marks counts as blank for trimming, whatever its attributes.
    return cell.isEmpty() || (cell.code == U' ' && !cell.hasMarks);
}

// Every line that scrolls in at the bottom is emptied first. Filled one by one, cells of
// twenty bytes are written a field at a time; four of them are copied in wide stores.
void fillCells(Cell *first, Cell *last, const Cell &value)
{
    std::array<Cell, 4> block;
    block.fill(value);
    for (; last - first >= 4; first += 4)
        std::memcpy(static_cast<void *>(first), block.data(), sizeof block);
    // Writes the last zero to three cells that do not fill a block of four.
    std::fill(first, last, value);
}

} // namespace

ScreenLine::ScreenLine(int columns, CellAttributes blank) : m_cells(std::max(columns, 0))
{
    // With default attributes the cells are already blank, so m_extent is left untouched. A
    // coloured blank makes the whole width count as written.
    if (blank == CellAttributes{})
        return;
    for (Cell &cell : m_cells)
        cell.attributes = blank;
    m_extent = size();
}

const Cell &ScreenLine::cell(int column) const
{
    if (column < 0 || column >= size())
        return s_emptyCell;
    return m_cells[column];
}

QString ScreenLine::characterText(int column) const
{
    const Cell &found = cell(column);
    QString text;
    if (found.isEmpty() || found.isContinuation())
        return text;
    appendCode(text, found.code);
    if (found.hasMarks) {
        for (char32_t mark : marks(column))
            appendCode(text, mark);
    }
    return text;
}

QString ScreenLine::text() const
{
    int end = m_extent;
    // Trailing empty cells are dropped, while empty cells inside the line become spaces. A
    // continuation adds nothing because its lead cell has already written the character.
    while (end > 0 && m_cells[end - 1].isEmpty())
        --end;
    QString text;
    text.reserve(end);
    for (int column = 0; column < end; ++column) {
        const Cell &current = m_cells[column];
        if (current.isContinuation())
            continue;
        if (current.isEmpty())
            text.append(QLatin1Char(' '));
        else if (!current.hasMarks && current.code < 0x10000 && current.code != 0)
            text.append(QChar(static_cast<char16_t>(current.code)));
        else
            text.append(characterText(column));
    }
    return text;
}

QString ScreenLine::textBetween(int first, int last, TrailingBlanks trailing) const
{
    first = std::max(first, 0);
    // last is inclusive. Keep trims only empty cells; the other mode also trims spaces that have
    // no marks.
    last = std::min(last, size() - 1);
    const auto blank = [trailing](const Cell &cell) {
        return trailing == TrailingBlanks::Keep ? cell.isEmpty() : isBlankForText(cell);
    };
    while (last >= first && (blank(m_cells[last]) || m_cells[last].isContinuation()))
        --last;
    QString text;
    for (int column = first; column <= last; ++column) {
        const Cell &current = m_cells[column];
        if (current.isContinuation())
            continue;
        if (current.isEmpty())
            text.append(QLatin1Char(' '));
        else
            text.append(characterText(column));
    }
    return text;
}

void ScreenLine::putMending(int column, const char32_t *codes, int count, int width,
                            const CellAttributes &attributes)
{
    // codes holds the base character followed by its combining marks. width is forced to 1 or 2.
    if (column < 0 || column >= size() || count < 1)
        return;
    width = std::clamp(width, 1, 2);
    prepareOverwrite(column, std::min(column + width, size()));
    Cell &lead = m_cells[column];
    lead.code = codes[0];
    lead.width = static_cast<std::uint8_t>(width);
    lead.attributes = attributes;
    if (count > 1)
        setMarks(column, std::u32string(codes + 1, codes + count));
    // A width-2 lead in the last column gets no continuation cell.
    if (width == 2 && column + 1 < size()) {
        Cell &right = m_cells[column + 1];
        right.code = Cell::continuation;
        right.width = 0;
        right.attributes = attributes;
    }
}

void ScreenLine::prepareOverwrite(int first, int end)
{
    reach(end);
    // Half of a two-cell character cannot stand alone.
    if (m_cells[first].isContinuation() && first > 0)
        emptyCell(first - 1, m_cells[first - 1].attributes);
    if (end < size() && m_cells[end].isContinuation())
        emptyCell(end, m_cells[end].attributes);
    // Almost no line holds combining marks: the cells need no look then.
    if (!m_marks.empty()) {
        for (int covered = first; covered < end; ++covered)
            clearMarks(covered);
    }
}

void ScreenLine::putRun(int column, const RunCharacter *characters, int count,
                        const CellAttributes &attributes)
{
    int end = column;
    for (int index = 0; index < count; ++index)
        end += characters[index].width;
    // The caller must make the run fit within the line. Q_ASSERT checks this only in debug builds.
    Q_ASSERT(column >= 0 && end <= size());
    if (count == 0)
        return;
    // Only the edges of the run need mending: put would mend what lies inside it, which
    // the run then overwrites.
    prepareOverwrite(column, end);
    // The cells are written from copies held in locals: a store of a byte may alias
    // anything, and would have the attributes read again for every cell.
    const Cell narrow{0, 1, false, attributes};
    const Cell right{Cell::continuation, 0, false, attributes};
    Cell wide = narrow;
    wide.width = 2;
    Cell *cell = m_cells.data() + column;
    for (const RunCharacter *character = characters; character != characters + count; ++character) {
        // Any width other than 2 is written as a single cell.
        if (character->width == 2) {
            cell[0] = wide;
            cell[0].code = character->code;
            cell[1] = right;
            cell += 2;
        } else {
            cell[0] = narrow;
            cell[0].code = character->code;
            ++cell;
        }
    }
}

void ScreenLine::erase(int first, int last, const CellAttributes &blank)
{
    first = std::max(first, 0);
    last = std::min(last, size());
    if (first >= last)
        return;
    // An erase that reaches the end of the line clears the wrap flag.
    if (last == size())
        m_wrapped = false;
    if (first > 0 && m_cells[first].isContinuation())
        emptyCell(first - 1, m_cells[first - 1].attributes);
    if (last < size() && m_cells[last].isContinuation())
        emptyCell(last, m_cells[last].attributes);
    // When marks are present, each cell is emptied one at a time so that its marks go with it.
    if (!m_marks.empty()) {
        for (int column = first; column < last; ++column)
            emptyCell(column, blank);
        return;
    }
    Cell empty;
    empty.attributes = blank;
    // Coloured blanks extend the extent to last. Default blanks never need to reach past it.
    if (blank != CellAttributes{})
        reach(last);
    // Beyond the extent the cells are blank already.
    fillCells(m_cells.data() + first, m_cells.data() + std::max(first, std::min(last, m_extent)),
              empty);
    // Erasing with default attributes through the end of the written part pulls the extent back.
    // Example: with extent 40, erasing columns 30 to 80 fills 30 to 39 and leaves the extent at
    // 30.
    if (blank == CellAttributes{} && last >= m_extent)
        m_extent = std::min(m_extent, first);
}

void ScreenLine::copyCells(const ScreenLine &source, int first, int last, int destination)
{
    first = std::max(first, 0);
    last = std::min(last, source.size());
    // count is limited by the room left after destination.
    const int count = std::min(last - first, size() - destination);
    if (count <= 0 || destination < 0)
        return;
    // Copy through a buffer: source and destination may be this line and overlap.
    std::vector<Cell> cells(source.m_cells.begin() + first, source.m_cells.begin() + first + count);
    // The marks are copied before any destination cell changes, because clearing destination marks
    // in the same line could remove source marks.
    std::vector<std::u32string> copiedMarks(count);
    for (int offset = 0; offset < count; ++offset) {
        if (cells[offset].hasMarks)
            copiedMarks[offset] = source.marks(first + offset);
    }
    for (int offset = 0; offset < count; ++offset) {
        clearMarks(destination + offset);
        m_cells[destination + offset] = cells[offset];
        // hasMarks is reset because the copied cell's flag has no entry in this line's list yet.
        // setMarks adds the entry back.
        m_cells[destination + offset].hasMarks = false;
        if (!copiedMarks[offset].empty())
            setMarks(destination + offset, std::move(copiedMarks[offset]));
    }
    // A two-cell character cut at either edge of the copy loses both halves.
    const int end = destination + count;
    reach(end);
    // Checks the cells on both sides of each edge of the copy.
    for (int column : {destination - 1, destination, end - 1, end}) {
        if (column < 0 || column >= size())
            continue;
        const Cell &current = m_cells[column];
        const bool orphanRight =
            current.isContinuation() &&
            (column == 0 || m_cells[column - 1].width != 2 || m_cells[column - 1].isContinuation());
        const bool orphanLeft = current.width == 2 && !current.isContinuation() &&
                                column + 1 < size() && !m_cells[column + 1].isContinuation();
        if (orphanRight || orphanLeft)
            emptyCell(column, current.attributes);
    }
}

void ScreenLine::resize(int columns, const CellAttributes &blank)
{
    columns = std::max(columns, 0);
    if (columns < size()) {
        // Marks for removed columns are dropped. A wide lead left in the new last column has lost
        // its partner and is emptied.
        std::erase_if(m_marks, [columns](const auto &entry) { return entry.first >= columns; });
        m_cells.resize(columns);
        m_extent = std::min(m_extent, columns);
        if (columns > 0 && m_cells[columns - 1].width == 2 &&
            !m_cells[columns - 1].isContinuation())
            emptyCell(columns - 1, m_cells[columns - 1].attributes);
        return;
    }
    Cell filler;
    filler.attributes = blank;
    // New cells take the blank attributes; a coloured blank extends the extent to the new width.
    m_cells.resize(columns, filler);
    if (blank != CellAttributes{})
        reach(columns);
}

void ScreenLine::setContinuation(int column, const CellAttributes &attributes)
{
    if (column < 0 || column >= size())
        return;
    clearMarks(column);
    reach(column + 1);
    Cell &cell = m_cells[column];
    cell.code = Cell::continuation;
    cell.width = 0;
    cell.attributes = attributes;
}

void ScreenLine::setAttributes(int column, const CellAttributes &attributes)
{
    if (column < 0 || column >= size())
        return;
    m_cells[column].attributes = attributes;
    reach(column + 1);
}

int ScreenLine::keptLength() const
{
    int end = m_extent;
    // Unlike text, this keeps cells that have marks or non-default attributes, so coloured blanks
    // count toward the length.
    while (end > 0 && m_cells[end - 1].isEmpty() && !m_cells[end - 1].hasMarks &&
           m_cells[end - 1].attributes == CellAttributes{})
        --end;
    return end;
}

void ScreenLine::clearMarks(int column)
{
    if (!m_cells[column].hasMarks)
        return;
    m_cells[column].hasMarks = false;
    // setMarks appends without checking, so callers clear a cell's marks before setting new ones,
    // as putMending through prepareOverwrite and copyCells do.
    std::erase_if(m_marks, [column](const auto &entry) { return entry.first == column; });
}

void ScreenLine::emptyCell(int column, const CellAttributes &blank)
{
    clearMarks(column);
    // An empty cell with coloured attributes extends the extent to cover it.
    if (blank != CellAttributes{})
        reach(column + 1);
    Cell &target = m_cells[column];
    target.code = 0;
    target.width = 1;
    target.attributes = blank;
}

std::u32string ScreenLine::marks(int column) const
{
    // A linear search, since most lines hold no marks.
    for (const auto &[markColumn, codes] : m_marks) {
        if (markColumn == column)
            return codes;
    }
    return {};
}

void ScreenLine::setMarks(int column, std::u32string codes)
{
    m_cells[column].hasMarks = true;
    m_marks.emplace_back(column, std::move(codes));
}

} // namespace Terminal
