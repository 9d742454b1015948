// Rewrapping the primary screen and the scroll-back for a new width.

#include "terminal/screen.h"

#include <algorithm>
#include <variant>

namespace Terminal {
namespace {

// A row on its way through the rewrap: lines that need no new wrapping stay packed.
using Row = std::variant<ScrollbackLine, ScreenLine>;

bool isWrapped(const Row &row)
{
    return std::visit([](const auto &line) { return line.isWrapped(); }, row);
}

int keptLength(const Row &row)
{
    if (const auto *packed = std::get_if<ScrollbackLine>(&row))
        return packed->length();
    return std::get<ScreenLine>(row).keptLength();
}

ScreenLine unpacked(Row &&row)
{
    if (auto *packed = std::get_if<ScrollbackLine>(&row))
        return packed->unpacked();
    return std::move(std::get<ScreenLine>(row));
}

// The cells a row gives to its line: a wrapped row its cells up to the last column, less
// an empty last cell that a two-cell character left when it moved on; the last row its
// cells up to its end.
int segmentLength(const ScreenLine &row, const ScreenLine *next)
{
    if (!next)
        return row.keptLength();
    int length = row.size();
    if (length > 0 && row.cell(length - 1).isEmpty() && next->cell(0).width == 2)
        --length;
    return length;
}

// Where the cursor is to go, as a row of the output and a column.
struct Placement
{
    int row = -1;
    int column = 0;
    bool continuesLine = false;
};

// Splits one line of output (the rows first..last, each but the last wrapped) at the new
// width. `cursorOffset` is the cursor's cell within the line, or -1.
void rewrapLine(std::vector<Row> &input, std::size_t first, std::size_t last, int columns,
                int cursorRow, int cursorOffsetInRow, std::vector<Row> &output, Placement &cursor,
                int screenRow, int &screenRowOutput)
{
    std::vector<ScreenLine> parts;
    parts.reserve(last - first + 1);
    for (std::size_t index = first; index <= last; ++index)
        parts.push_back(unpacked(std::move(input[index])));
    std::vector<int> lengths(parts.size());
    std::vector<int> starts(parts.size());
    int total = 0;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        starts[part] = total;
        lengths[part] =
            segmentLength(parts[part], part + 1 < parts.size() ? &parts[part + 1] : nullptr);
        total += lengths[part];
    }
    int cursorOffset = -1;
    if (cursorRow >= 0) {
        cursorOffset = starts[cursorRow] + cursorOffsetInRow;
        total = std::max(total, cursorOffset);
    }
    const int screenOffset = screenRow >= 0 ? starts[screenRow] : -1;
    ScreenLine joined(total);
    for (std::size_t part = 0; part < parts.size(); ++part)
        joined.copyCells(parts[part], 0, lengths[part], starts[part]);

    ScreenLine row(columns);
    int column = 0;
    for (int cell = 0; cell < total;) {
        const Cell &current = joined.cell(cell);
        int width = current.isContinuation() ? 1 : std::clamp<int>(current.width, 1, 2);
        width = std::min(width, columns);
        if (column + width > columns) {
            row.setWrapped(true);
            output.emplace_back(std::move(row));
            row = ScreenLine(columns);
            column = 0;
        }
        if (cursorOffset >= cell && cursorOffset < cell + width)
            cursor = {int(output.size()), column, false};
        if (screenOffset >= cell && screenOffset < cell + width)
            screenRowOutput = int(output.size());
        row.copyCells(joined, cell, cell + width, column);
        column += width;
        cell += width;
    }
    if (cursorOffset >= total && cursorOffset >= 0) {
        if (column >= columns) {
            // The line fills its last row: the cursor waits at the start of the next,
            // where the next character carries the line on.
            output.emplace_back(std::move(row));
            row = ScreenLine(columns);
            column = 0;
            cursor = {int(output.size()), 0, true};
        } else {
            cursor = {int(output.size()), column, false};
        }
    }
    if (screenOffset >= total && screenRowOutput < 0)
        screenRowOutput = int(output.size());
    output.emplace_back(std::move(row));
}

} // namespace

CursorShift Screen::reflow(int rows, int columns, bool cursorAfterLastColumn)
{
    // The alternate screen belongs to a full-screen program, which draws itself anew for
    // the new size: its rows are only cut or widened.
    m_columns = columns;
    for (ScreenLine &line : m_alternateRows)
        line.resize(columns);
    CursorShift shift;
    if (rows != m_rows)
        resizeRows(m_alternateRows, rows, false, m_alternate ? &shift.rows : nullptr);
    if (m_alternate)
        m_cursorRow = std::clamp(m_cursorRow + shift.rows, 0, rows - 1);

    const int oldRows = m_rows;
    const int oldScrollback = scrollbackCount();
    const qint64 oldestNumber = m_firstRowNumber - oldScrollback;
    const bool tracksCursor = !m_alternate;
    std::vector<Row> input;
    input.reserve(m_scrollback.size() + m_primaryRows.size());
    for (ScrollbackLine &line : m_scrollback)
        input.emplace_back(std::in_place_index<0>, std::move(line));
    m_scrollback.clear();
    int oldLastUsed = -1;
    for (int row = 0; row < int(m_primaryRows.size()); ++row) {
        if (m_primaryRows[row].keptLength() > 0)
            oldLastUsed = row;
        input.emplace_back(std::in_place_index<1>, std::move(m_primaryRows[row]));
    }
    m_primaryRows.clear();
    const int cursorIndex = tracksCursor ? oldScrollback + m_cursorRow : -1;
    // The cursor after a character in the last column stands, for the text, one further.
    const int cursorColumn = m_cursorColumn + (tracksCursor && cursorAfterLastColumn ? 1 : 0);

    std::vector<Row> output;
    output.reserve(input.size());
    Placement cursor;
    int screenStartOutput = -1;
    for (std::size_t first = 0; first < input.size();) {
        std::size_t last = first;
        while (last + 1 < input.size() && isWrapped(input[last]))
            ++last;
        const bool holdsCursor = cursorIndex >= int(first) && cursorIndex <= int(last);
        const bool holdsScreenTop = oldScrollback >= int(first) && oldScrollback <= int(last);
        if (first == last && keptLength(input[first]) <= columns &&
            !(holdsCursor && cursorColumn >= columns)) {
            if (holdsCursor)
                cursor = {int(output.size()), cursorColumn, false};
            if (holdsScreenTop)
                screenStartOutput = int(output.size());
            output.push_back(std::move(input[first]));
        } else {
            rewrapLine(input, first, last, columns, holdsCursor ? cursorIndex - int(first) : -1,
                       cursorColumn, output, cursor,
                       holdsScreenTop ? oldScrollback - int(first) : -1, screenStartOutput);
        }
        first = last + 1;
    }

    int lastUsed = -1;
    for (int index = int(output.size()) - 1; index >= 0; --index) {
        if (keptLength(output[index]) > 0) {
            lastUsed = index;
            break;
        }
    }
    lastUsed = std::max(lastUsed, cursor.row);
    // A screen that was full stays full, taking lines back from the scroll-back when it
    // needs fewer rows; one with room below (after a clear) keeps its top where it was.
    const bool wasFull = oldLastUsed >= oldRows - 1;
    int screenStart = std::max(0, lastUsed + 1 - rows);
    if (!wasFull && screenStartOutput >= 0)
        screenStart = std::max(screenStart, std::min(screenStartOutput, int(output.size())));

    for (int index = 0; index < screenStart; ++index) {
        if (auto *line = std::get_if<ScreenLine>(&output[index]))
            m_scrollback.emplace_back(*line);
        else
            m_scrollback.push_back(std::move(std::get<ScrollbackLine>(output[index])));
    }
    qint64 dropped = 0;
    while (scrollbackCount() > m_scrollbackLimit) {
        m_scrollback.pop_front();
        ++dropped;
    }
    for (int index = screenStart; index < screenStart + rows; ++index) {
        ScreenLine line =
            index < int(output.size()) ? unpacked(std::move(output[index])) : ScreenLine(columns);
        line.resize(columns);
        m_primaryRows.push_back(std::move(line));
    }
    m_rows = rows;
    m_firstRowNumber = oldestNumber + dropped + scrollbackCount();
    dropCache();
    if (m_watchFirst <= m_watchLast)
        m_watchHit = true;

    if (tracksCursor) {
        const int newRow = std::clamp(cursor.row - screenStart, 0, rows - 1);
        const int newColumn = std::clamp(cursor.column, 0, columns - 1);
        // The parser moves a cursor that stood after the last column one on by itself
        // when the new width leaves room.
        const int parserStep = cursorAfterLastColumn && m_cursorColumn < columns - 1 ? 1 : 0;
        shift.rows = newRow - m_cursorRow;
        shift.columns = newColumn - (m_cursorColumn + parserStep);
        shift.continuesLine = cursor.continuesLine;
        m_cursorRow = newRow;
        m_cursorColumn = newColumn;
    } else {
        m_cursorColumn = std::min(m_cursorColumn, columns - 1);
    }
    return shift;
}

} // namespace Terminal
