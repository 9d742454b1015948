#pragma once

#include "terminal/cell.h"

#include <QString>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Terminal {

// One row of cells, on the screen or in the scroll-back. Combining marks (accents
// written after their base character) are kept beside the cells, since almost no cell
// has any.
class ScreenLine
{
public:
    ScreenLine() = default;
    explicit ScreenLine(int columns, CellAttributes blank = {});

    int size() const { return static_cast<int>(m_cells.size()); }
    // The cell at a column; columns past the end read as empty cells.
    const Cell &cell(int column) const;
    const std::vector<Cell> &cells() const { return m_cells; }

    // The whole character of a cell: its code point and combining marks. Empty for an
    // empty cell or the right half of a two-cell character.
    QString characterText(int column) const;
    // The row as text: empty cells inside it as spaces, the right halves of two-cell
    // characters left out, and the empty cells at its end removed.
    QString text() const;
    // The columns from `first` up to `last` (inclusive) the same way, with trailing
    // blanks (empty cells and spaces) removed, or only the empty cells.
    enum class TrailingBlanks
    {
        Remove,
        Keep,
    };
    QString textBetween(int first, int last,
                        TrailingBlanks trailing = TrailingBlanks::Remove) const;

    // Writes a character of `width` cells (1 or 2) with its combining marks. Mends what
    // it overwrites: the other half of a two-cell character is emptied.
    void put(int column, const char32_t *codes, int count, int width,
             const CellAttributes &attributes);
    // A character of a run that putRun writes: its code point and its width (1 or 2).
    struct RunCharacter
    {
        char32_t code;
        int width;
    };
    // Writes characters without combining marks side by side from `column` on, all with
    // the same attributes, as put would one after the other; they must fit in the line.
    void putRun(int column, const RunCharacter *characters, int count,
                const CellAttributes &attributes);
    // Empties the columns [first, last). Emptying the last column ends a wrap.
    void erase(int first, int last, const CellAttributes &blank);
    // The right half of a two-cell character whose left half was written before.
    void setContinuation(int column, const CellAttributes &attributes);
    void setAttributes(int column, const CellAttributes &attributes);
    // Copies the columns [first, last) of `source` to `destination` onwards.
    void copyCells(const ScreenLine &source, int first, int last, int destination);
    void resize(int columns, const CellAttributes &blank = {});
    // The cells up to the last one that holds a character or a colour of its own.
    int keptLength() const;

    // Whether the text ran on into the next line at the last column (a soft wrap), so
    // that the two are one line of the program's output.
    bool isWrapped() const { return m_wrapped; }
    void setWrapped(bool wrapped) { m_wrapped = wrapped; }

private:
    void putMending(int column, const char32_t *codes, int count, int width,
                    const CellAttributes &attributes);
    // Before the columns [first, end) are written: the other half of a two-cell
    // character at either edge is emptied and the marks of the cells are cleared.
    void prepareOverwrite(int first, int end);
    void clearMarks(int column);
    void emptyCell(int column, const CellAttributes &blank);
    std::u32string marks(int column) const;
    void setMarks(int column, std::u32string marks);

    // Takes note that the cells before `end` may hold more than a blank.
    void reach(int end) { m_extent = std::max(m_extent, end); }

    std::vector<Cell> m_cells;
    std::vector<std::pair<int, std::u32string>> m_marks;
    // The cells from here on were never written or were emptied with no colour: most of
    // a line is, and a line that scrolls away is packed and emptied only as far as this.
    int m_extent = 0;
    bool m_wrapped = false;
};

// Inline, always: the parser and the runs of plain text put every character of the output
// through here. Most are one narrow or wide character over narrow cells of a line without
// marks, where nothing around them needs mending.
Q_ALWAYS_INLINE void ScreenLine::put(int column, const char32_t *codes, int count, int width,
                                     const CellAttributes &attributes)
{
    Cell *cells = m_cells.data();
    const int columns = size();
    if (count == 1 && column >= 0 && m_marks.empty()) {
        if (width <= 1 && column < columns && cells[column].width == 1 &&
            (column + 1 == columns || !cells[column + 1].isContinuation())) {
            cells[column] = Cell{codes[0], 1, false, attributes};
            reach(column + 1);
            return;
        }
        if (width == 2 && column + 2 <= columns && cells[column].width == 1 &&
            cells[column + 1].width == 1 &&
            (column + 2 == columns || !cells[column + 2].isContinuation())) {
            cells[column] = Cell{codes[0], 2, false, attributes};
            cells[column + 1] = Cell{Cell::continuation, 0, false, attributes};
            reach(column + 2);
            return;
        }
    }
    putMending(column, codes, count, width, attributes);
}

} // namespace Terminal
