#pragma once

#include "terminal/scrollback_line.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace Terminal {

// A rectangle of cells, ends exclusive.
struct CellRect
{
    int startRow = 0;
    int endRow = 0;
    int startColumn = 0;
    int endColumn = 0;
};

// How a resize moved the cursor, for the parser that keeps its own copy of it.
struct CursorShift
{
    int rows = 0;
    int columns = 0;
    // The cursor stands where the next character continues the line above (its last
    // row was full): a character arriving there makes that row a wrapped one.
    bool continuesLine = false;
};

// Rows changed since the painter last looked.
struct Damage
{
    std::vector<bool> rows;
    bool isEmpty() const;
};

// The cells the emulator shows: the primary and the alternate screen, the scroll-back
// that lines leave the primary screen into, and what changed since the last paint. It
// is driven by the escape-sequence parser (through Emulator) and never parses or draws
// anything itself.
//
// Lines carry numbers that stay with their text: the oldest line ever kept is 0, and a
// line keeps its number when it scrolls from the screen into the scroll-back. A
// selection is held in these numbers, so it stays on its text while output scrolls.
//
// Lines that leave the screen are packed (ScrollbackLine); the few looked at again are
// unpacked into a small cache, so a reference to a scroll-back line holds until some
// dozens of other scroll-back lines have been asked for. A new width rewraps the lines
// of the primary screen and the scroll-back that ran on at the last column.
class Screen
{
public:
    static constexpr int defaultScrollbackLimit = 10000;

    Screen(int rows, int columns);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool isAlternate() const { return m_alternate; }

    // The live screen's rows (of the screen that shows now).
    const ScreenLine &line(int row) const;
    int scrollbackCount() const { return static_cast<int>(m_scrollback.size()); }
    // Scroll-back lines, 0 the oldest.
    const ScreenLine &scrollbackLine(int index) const;
    // A row as shown when the view is scrolled back by `offset` lines (0 = live).
    const ScreenLine &visibleLine(int row, int offset) const;

    // The number of the live screen's first row; scroll-back line i is
    // firstRowNumber() - scrollbackCount() + i.
    qint64 firstRowNumber() const { return m_firstRowNumber; }
    // The line with a number, on the screen or in the scroll-back, or null.
    const ScreenLine *numberedLine(qint64 number) const;

    int scrollbackLimit() const { return m_scrollbackLimit; }
    void setScrollbackLimit(int lines);
    void clearScrollback();

    // Cursor and pen, as the parser moves and sets them.
    int cursorRow() const { return m_cursorRow; }
    int cursorColumn() const { return m_cursorColumn; }
    void setCursor(int row, int column);
    const CellAttributes &pen() const { return m_pen; }
    void setPen(const CellAttributes &pen) { m_pen = pen; }

    void putGlyph(int row, int column, const char32_t *codes, int count, int width);
    // A row of the live screen, marked changed, for a run of characters put one after
    // another with ScreenLine::put and the pen: the row is found and marked once.
    ScreenLine &changedLine(int row);
    void erase(const CellRect &rect);
    void moveRect(const CellRect &destination, const CellRect &source);
    // Moves the contents of `rect` up by `downward` rows (down when negative) and left
    // by `rightward` columns, emptying what is uncovered. Lines that leave the top of
    // the whole primary screen go into the scroll-back.
    void scrollRect(const CellRect &rect, int downward, int rightward);
    void setAlternate(bool alternate);
    void setWrapped(int row, bool wrapped);
    // A new size. A new width rewraps the primary screen and the scroll-back; a new
    // height alone pushes lines into the scroll-back or pulls them back. The shift is
    // what the cursor moved, given whether it stood after a character written in the
    // last column (`cursorAfterLastColumn`).
    CursorShift resize(int rows, int columns, bool cursorAfterLastColumn = false);

    // The bytes the packed scroll-back lines take, for measuring.
    std::size_t scrollbackBytes() const;

    // Changed rows since the last call; rows that scrolled count as changed.
    Damage takeDamage();
    // Every row needs painting again (new colours, reverse video), though no text changed.
    void invalidate();
    // Watches a range of line numbers: changedInWatch() tells whether any line in it was
    // written, erased, moved or dropped since the watch began.
    void watch(qint64 firstNumber, qint64 lastNumber);
    void unwatch();
    bool changedInWatch() const { return m_watchHit; }

private:
    std::vector<ScreenLine> &buffer() { return m_alternate ? m_alternateRows : m_primaryRows; }
    const std::vector<ScreenLine> &buffer() const
    {
        return m_alternate ? m_alternateRows : m_primaryRows;
    }
    int &top() { return m_alternate ? m_alternateTop : m_primaryTop; }
    int top() const { return m_alternate ? m_alternateTop : m_primaryTop; }
    // A row of the screen that shows, 0 at the top, wherever the ring holds it.
    ScreenLine &lineAt(int row);
    const ScreenLine &lineAt(int row) const;
    // Puts a buffer's first row back at its start, before the rows are reshaped.
    static void straighten(std::vector<ScreenLine> &rows, int &top);
    CellAttributes blank() const;
    const ScreenLine &cachedScrollbackLine(int index) const;
    void dropCache() const;
    CellRect clipped(const CellRect &rect) const;
    void touchRow(int row);
    void touchRows(int first, int last);
    void touchNumber(qint64 number);
    void pushToScrollback(const ScreenLine &line);
    void dropOldestScrollback();
    void scrollLines(const CellRect &rect, int downward);
    void resizeRows(std::vector<ScreenLine> &rows, int newRows, bool keepsScrollback,
                    int *cursorDelta);
    CursorShift reflow(int rows, int columns, bool cursorAfterLastColumn);

    int m_rows;
    int m_columns;
    // Each screen's rows are a ring: a line feed at the bottom of the whole screen, the
    // bulk of scrolling, moves where the first row lies instead of moving every row.
    // The top is the index of row 0; a buffer holds exactly m_rows lines.
    std::vector<ScreenLine> m_primaryRows;
    std::vector<ScreenLine> m_alternateRows;
    int m_primaryTop = 0;
    int m_alternateTop = 0;
    bool m_alternate = false;
    std::deque<ScrollbackLine> m_scrollback;
    struct CachedLine
    {
        qint64 number = -1;
        ScreenLine line;
    };
    static constexpr int cacheSize = 64;
    mutable std::array<CachedLine, cacheSize> m_cache;
    mutable int m_cacheNext = 0;
    int m_scrollbackLimit = defaultScrollbackLimit;
    qint64 m_firstRowNumber = 0;
    int m_cursorRow = 0;
    int m_cursorColumn = 0;
    CellAttributes m_pen;
    // A byte per row rather than a bit: every character put marks its row.
    std::vector<std::uint8_t> m_dirty;
    qint64 m_watchFirst = 0;
    qint64 m_watchLast = -1;
    bool m_watchHit = false;
};

// Inline: the parser puts every character of the output through here.
inline void Screen::putGlyph(int row, int column, const char32_t *codes, int count, int width)
{
    // The parser reports a negative width for characters it cannot place (C1 controls
    // arriving as UTF-8); they have no cell to show in.
    if (row < 0 || row >= m_rows || width < 1)
        return;
    lineAt(row).put(column, codes, count, width, m_pen);
    touchRow(row);
}

inline ScreenLine &Screen::changedLine(int row)
{
    Q_ASSERT(row >= 0 && row < m_rows);
    touchRow(row);
    return lineAt(row);
}

inline ScreenLine &Screen::lineAt(int row)
{
    const int index = top() + row;
    return buffer()[index < m_rows ? index : index - m_rows];
}

inline const ScreenLine &Screen::lineAt(int row) const
{
    const int index = top() + row;
    return buffer()[index < m_rows ? index : index - m_rows];
}

inline void Screen::touchRow(int row)
{
    m_dirty[row] = 1;
    touchNumber(m_firstRowNumber + row);
}

inline void Screen::touchNumber(qint64 number)
{
    if (number >= m_watchFirst && number <= m_watchLast)
        m_watchHit = true;
}

} // namespace Terminal
