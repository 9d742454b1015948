/*
 * Keeps the grid of terminal cells: a primary and an alternate buffer of rows, plus a bounded
 * scroll-back of packed lines. Each buffer is a ring whose top index lets a full-screen line feed
 * turn instead of moving rows. Rows carry absolute numbers counted from m_firstRowNumber, which
 * grows by one for each line pushed into scroll-back, so a line keeps its number as it scrolls
 * away. Editing methods clip rectangles to the screen, erase with the current background and set
 * per-row dirty flags, which takeDamage hands out and clears. Resizing straightens both rings
 * first, then either reflows on a change of columns or adds and removes rows.
 */
#include "terminal/screen.h"

#include <algorithm>
#include <cstdlib>

namespace Terminal {
namespace {

// Returned by reference for any row or scroll-back index out of range, so callers always receive a
// valid line.
const ScreenLine s_emptyLine;

} // namespace

bool Damage::isEmpty() const
{
    // True when no row is dirty, which includes the case of no rows at all.
    return std::none_of(rows.begin(), rows.end(), [](bool dirty) { return dirty; });
}

// Sizes are clamped to at least one, and every row starts dirty so that the first damage covers
// the whole screen.
Screen::Screen(int rows, int columns)
    : m_rows(std::max(rows, 1)), m_columns(std::max(columns, 1)),
      m_primaryRows(m_rows, ScreenLine(m_columns)), m_alternateRows(m_rows, ScreenLine(m_columns)),
      m_dirty(m_rows, 1)
{
}

const ScreenLine &Screen::line(int row) const
{
    if (row < 0 || row >= m_rows)
        return s_emptyLine;
    return lineAt(row);
}

const ScreenLine &Screen::scrollbackLine(int index) const
{
    if (index < 0 || index >= scrollbackCount())
        return s_emptyLine;
    return cachedScrollbackLine(index);
}

const ScreenLine &Screen::cachedScrollbackLine(int index) const
{
    // Scroll-back index 0 is the oldest line. Example: with a first row number of 100 and 30
    // scroll-back lines, index 0 is number 70 and index 29 is number 99.
    const qint64 number = m_firstRowNumber - scrollbackCount() + index;
    for (const CachedLine &cached : m_cache) {
        if (cached.number == number)
            return cached.line;
    }
    // On a miss, the slots are reused round-robin, so a returned reference stays valid only until
    // cacheSize further misses overwrite it.
    CachedLine &slot = m_cache[m_cacheNext];
    m_cacheNext = (m_cacheNext + 1) % cacheSize;
    slot.number = number;
    slot.line = m_scrollback[index].unpacked();
    return slot.line;
}

void Screen::dropCache() const
{
    for (CachedLine &cached : m_cache)
        cached = {};
}

std::size_t Screen::scrollbackBytes() const
{
    std::size_t bytes = 0;
    for (const ScrollbackLine &line : m_scrollback)
        bytes += sizeof(ScrollbackLine) + line.packedSize();
    return bytes;
}

const ScreenLine &Screen::visibleLine(int row, int offset) const
{
    offset = std::clamp(offset, 0, scrollbackCount());
    const int index = row - offset;
    if (index >= 0)
        return line(index);
    return scrollbackLine(scrollbackCount() + index);
}

const ScreenLine *Screen::numberedLine(qint64 number) const
{
    // Numbers from m_firstRowNumber upward are screen rows. Earlier numbers fall into scroll-back
    // if that line is still kept; otherwise the result is nullptr.
    const qint64 row = number - m_firstRowNumber;
    if (row >= 0 && row < m_rows)
        return &lineAt(static_cast<int>(row));
    const qint64 index = scrollbackCount() + row;
    if (row < 0 && index >= 0)
        return &cachedScrollbackLine(static_cast<int>(index));
    return nullptr;
}

void Screen::setScrollbackLimit(int lines)
{
    // A negative limit becomes zero, and scroll-back is trimmed to the new limit at once.
    m_scrollbackLimit = std::max(lines, 0);
    while (scrollbackCount() > m_scrollbackLimit)
        dropOldestScrollback();
}

void Screen::clearScrollback()
{
    while (!m_scrollback.empty())
        dropOldestScrollback();
    dropCache();
}

void Screen::setCursor(int row, int column)
{
    m_cursorRow = std::clamp(row, 0, m_rows - 1);
    m_cursorColumn = std::clamp(column, 0, m_columns - 1);
}

void Screen::erase(const CellRect &rect)
{
    const CellRect area = clipped(rect);
    for (int row = area.startRow; row < area.endRow; ++row)
        lineAt(row).erase(area.startColumn, area.endColumn, blank());
    touchRows(area.startRow, area.endRow);
}

void Screen::moveRect(const CellRect &destination, const CellRect &source)
{
    const CellRect from = clipped(source);
    // Only the source is clipped. The destination's start row must be on screen, height shrinks to
    // fit below it, and copyCells limits the columns.
    const int height = std::min(from.endRow - from.startRow, m_rows - destination.startRow);
    if (height <= 0 || destination.startRow < 0)
        return;
    // Copy in the direction that never reads a row already overwritten.
    const bool upwards = destination.startRow <= from.startRow;
    for (int step = 0; step < height; ++step) {
        const int offset = upwards ? step : height - 1 - step;
        lineAt(destination.startRow + offset)
            .copyCells(lineAt(from.startRow + offset), from.startColumn, from.endColumn,
                       destination.startColumn);
    }
    touchRows(destination.startRow, destination.startRow + height);
}

// A positive downward moves text up, as a line feed does, and blanks the bottom rows; a positive
// rightward moves text left. Example: for rows 0 to 10 with downward 2, rows 2 to 9 are copied to
// rows 0 to 7, and rows 8 and 9 are erased.
void Screen::scrollRect(const CellRect &rect, int downward, int rightward)
{
    const CellRect area = clipped(rect);
    const int height = area.endRow - area.startRow;
    const int width = area.endColumn - area.startColumn;
    if (height <= 0 || width <= 0)
        return;
    const bool fullWidth = area.startColumn == 0 && area.endColumn == m_columns;
    if (rightward == 0 && fullWidth) {
        scrollLines(area, std::clamp(downward, -height, height));
        return;
    }
    // A shift by the full height or width, or more, brings nothing into the area, so the area is
    // only erased.
    if (std::abs(downward) >= height || std::abs(rightward) >= width) {
        erase(area);
        return;
    }
    CellRect source = area;
    CellRect destination = area;
    if (downward >= 0) {
        source.startRow += downward;
        destination.endRow -= downward;
    } else {
        source.endRow += downward;
        destination.startRow -= downward;
    }
    if (rightward >= 0) {
        source.startColumn += rightward;
        destination.endColumn -= rightward;
    } else {
        source.endColumn += rightward;
        destination.startColumn -= rightward;
    }
    moveRect(destination, source);
    if (downward > 0)
        erase({area.endRow - downward, area.endRow, area.startColumn, area.endColumn});
    else if (downward < 0)
        erase({area.startRow, area.startRow - downward, area.startColumn, area.endColumn});
    if (rightward > 0)
        erase({area.startRow, area.endRow, area.endColumn - rightward, area.endColumn});
    else if (rightward < 0)
        erase({area.startRow, area.endRow, area.startColumn, area.startColumn - rightward});
}

void Screen::scrollLines(const CellRect &area, int downward)
{
    if (downward == 0)
        return;
    const int count = std::abs(downward);
    // Only lines leaving the top of the whole primary screen are kept: a scrolling
    // region lower down, or the alternate screen (full-screen programs), would fill the
    // scroll-back with redraws.
    const bool intoScrollback = downward > 0 && !m_alternate && area.startRow == 0;
    if (intoScrollback) {
        for (int row = 0; row < count; ++row)
            pushToScrollback(lineAt(row));
    }
    if (downward == 1 && area.startRow == 0 && area.endRow == m_rows) {
        // The one line of a line feed at the bottom of the whole screen, the bulk of
        // scrolling: the top row becomes the bottom one by turning the ring.
        int &first = top();
        first = first + 1 == m_rows ? 0 : first + 1;
    } else {
        auto &rows = buffer();
        // Every other shift needs the rows in screen order, so the ring is rotated back to top 0
        // first.
        straighten(rows, top());
        const auto first = rows.begin() + area.startRow;
        const auto last = rows.begin() + area.endRow;
        if (downward == 1) {
            // A line feed at the bottom of a scrolling region: each line moves up once,
            // where a rotation would swap and reread every line it wrote.
            ScreenLine leaving = std::move(*first);
            std::move(first + 1, last, first);
            *(last - 1) = std::move(leaving);
        } else if (downward > 0) {
            // Rotating by count sends the top count lines to the bottom, where they are blanked
            // below.
            std::rotate(first, first + count, last);
        } else {
            std::rotate(first, last - count, last);
        }
    }
    // The uncovered rows are the bottom count after an upward move and the top count after a
    // downward one.
    const int uncoveredStart = downward > 0 ? area.endRow - count : area.startRow;
    for (int row = uncoveredStart; row < uncoveredStart + count; ++row)
        lineAt(row).erase(0, m_columns, blank());

    if (!intoScrollback) {
        touchRows(area.startRow, area.endRow);
        return;
    }
    // The lines that moved up kept their numbers; only the new ones at the bottom, and
    // rows below a scrolling region (whose numbers now point at other text), changed.
    std::fill(m_dirty.begin(), m_dirty.end(), 1);
    for (int row = uncoveredStart; row < m_rows; ++row)
        touchNumber(m_firstRowNumber + row);
}

void Screen::setAlternate(bool alternate)
{
    // Switching buffers marks every row dirty, since all visible content changes.
    if (alternate == m_alternate)
        return;
    m_alternate = alternate;
    touchRows(0, m_rows);
}

void Screen::setWrapped(int row, bool wrapped)
{
    if (row >= 0 && row < m_rows)
        lineAt(row).setWrapped(wrapped);
}

CursorShift Screen::resize(int rows, int columns, bool cursorAfterLastColumn)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    // Both rings are straightened first, because reflow and resizeRows work on rows in screen
    // order.
    straighten(m_primaryRows, m_primaryTop);
    straighten(m_alternateRows, m_alternateTop);
    CursorShift shift;
    if (columns != m_columns) {
        shift = reflow(rows, columns, cursorAfterLastColumn);
    } else if (rows != m_rows) {
        // Only the buffer in use reports the row shift that moves the cursor. Only the primary
        // buffer trades lines with scroll-back.
        resizeRows(m_primaryRows, rows, true, m_alternate ? nullptr : &shift.rows);
        resizeRows(m_alternateRows, rows, false, m_alternate ? &shift.rows : nullptr);
        m_rows = rows;
        setCursor(m_cursorRow + shift.rows, m_cursorColumn);
    }
    // m_dirty is resized to the new row count and then marked dirty throughout.
    m_dirty.assign(m_rows, 0);
    touchRows(0, m_rows);
    return shift;
}

void Screen::resizeRows(std::vector<ScreenLine> &rows, int newRows, bool keepsScrollback,
                        int *cursorDelta)
{
    const int oldRows = static_cast<int>(rows.size());
    if (newRows < oldRows) {
        // Empty rows below the cursor go first, so that the text above stays in view.
        const int cursor = cursorDelta ? m_cursorRow : oldRows - 1;
        while (static_cast<int>(rows.size()) > newRows &&
               static_cast<int>(rows.size()) - 1 > cursor && rows.back().text().isEmpty())
            rows.pop_back();
        const int excess = static_cast<int>(rows.size()) - newRows;
        if (excess > 0) {
            // Rows removed from the top go into scroll-back only for the primary buffer. The
            // cursor then moves up by the same count.
            for (int row = 0; row < excess; ++row) {
                if (keepsScrollback)
                    pushToScrollback(rows[row]);
            }
            rows.erase(rows.begin(), rows.begin() + excess);
            if (cursorDelta)
                *cursorDelta = -excess;
        }
        rows.resize(newRows, ScreenLine(m_columns));
        return;
    }
    int pulled = 0;
    if (keepsScrollback && cursorDelta) {
        // Growing the primary screen while it is in use pulls the newest scroll-back lines back
        // above the rows. Each pulled line decrements m_firstRowNumber, so every line keeps its
        // number. Example: 3 new rows with 10 scroll-back lines pull 3 lines and move the cursor
        // down by 3.
        pulled = std::min(newRows - oldRows, scrollbackCount());
        // The cache is dropped because the pulled numbers now belong to screen rows.
        if (pulled > 0)
            dropCache();
        for (int line = 0; line < pulled; ++line) {
            ScreenLine restored = m_scrollback.back().unpacked();
            m_scrollback.pop_back();
            restored.resize(m_columns);
            rows.insert(rows.begin(), std::move(restored));
            --m_firstRowNumber;
        }
        *cursorDelta = pulled;
    }
    rows.resize(newRows, ScreenLine(m_columns));
}

void Screen::straighten(std::vector<ScreenLine> &rows, int &top)
{
    if (top == 0)
        return;
    // Rotating by top puts the logical first row at index 0, after which top is reset to 0.
    std::rotate(rows.begin(), rows.begin() + top, rows.end());
    top = 0;
}

Damage Screen::takeDamage()
{
    Damage damage{std::vector<bool>(m_dirty.begin(), m_dirty.end())};
    std::fill(m_dirty.begin(), m_dirty.end(), 0);
    return damage;
}

void Screen::invalidate()
{
    std::fill(m_dirty.begin(), m_dirty.end(), 1);
}

// Sets a range of absolute row numbers and clears the hit flag. unwatch uses first 0 and last -1,
// an empty range.
void Screen::watch(qint64 firstNumber, qint64 lastNumber)
{
    m_watchFirst = firstNumber;
    m_watchLast = lastNumber;
    m_watchHit = false;
}

void Screen::unwatch()
{
    m_watchFirst = 0;
    m_watchLast = -1;
    m_watchHit = false;
}

CellAttributes Screen::blank() const
{
    // Erased cells take the current background, as programs that paint a coloured
    // status line by erasing it expect; nothing else of the pen belongs to an empty cell.
    CellAttributes attributes;
    attributes.background = m_pen.background;
    return attributes;
}

CellRect Screen::clipped(const CellRect &rect) const
{
    CellRect area;
    area.startRow = std::clamp(rect.startRow, 0, m_rows);
    // Clamping each end to its start means a rectangle is never inverted; a rectangle lying
    // entirely off screen becomes empty.
    area.endRow = std::clamp(rect.endRow, area.startRow, m_rows);
    area.startColumn = std::clamp(rect.startColumn, 0, m_columns);
    area.endColumn = std::clamp(rect.endColumn, area.startColumn, m_columns);
    return area;
}

inline void Screen::touchRows(int first, int last)
{
    for (int row = first; row < last; ++row)
        touchRow(row);
}

void Screen::pushToScrollback(const ScreenLine &line)
{
    m_scrollback.emplace_back(line);
    // The pushed line takes the number of the row it left: it was number m_firstRowNumber, and as
    // the newest scroll-back line after the increment it keeps that number.
    ++m_firstRowNumber;
    while (scrollbackCount() > m_scrollbackLimit)
        dropOldestScrollback();
}

void Screen::dropOldestScrollback()
{
    // The oldest kept line's number is passed on before that line is removed.
    touchNumber(m_firstRowNumber - scrollbackCount());
    m_scrollback.pop_front();
}

} // namespace Terminal
