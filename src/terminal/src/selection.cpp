/*
 * Selects text on the screen between an anchor and an extent, widened to whole words or whole
 * wrapped lines. start sets both ends and turns the selection on, and extend then moves only the
 * extent. Each call to contains or text works out the ends again through first and last, which
 * order the two positions and read the current screen rows. text joins the selected rows, and
 * leaves out the break after a row that wrapped.
 */
#include "terminal/selection.h"

#include "terminal/screen.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace Terminal {
namespace {

// A column past any real one: it stands for the end of a row in line selections and in text.
constexpr int endOfLine = std::numeric_limits<int>::max();

enum class CharacterClass
{
    Blank,
    Word,
    Delimiter,
};

CharacterClass classify(const Cell &cell)
{
    if (cell.isEmpty() || cell.code == U' ' || cell.code == U'\t')
        return CharacterClass::Blank;
    // Paths, addresses and options count as one word, as in common terminals.
    static constexpr char32_t delimiters[] = U"\"'`()[]{}<>|;,";
    // The end excludes the literal's terminating zero, so a cell whose code is 0 is never taken
    // for a delimiter.
    const bool isDelimiter = std::find(std::begin(delimiters), std::end(delimiters) - 1,
                                       cell.code) != std::end(delimiters) - 1;
    return isDelimiter ? CharacterClass::Delimiter : CharacterClass::Word;
}

// The right half of a two-cell character belongs to its left half.
int leadColumn(const ScreenLine &line, int column)
{
    // Stops at column 0 even when that cell is marked as a continuation.
    while (column > 0 && line.cell(column).isContinuation())
        --column;
    return column;
}

int wordStart(const ScreenLine &line, int column)
{
    column = leadColumn(line, column);
    const CharacterClass kind = classify(line.cell(column));
    // Each delimiter is a word of its own, so a word selection starting on a bracket covers only
    // that bracket.
    if (kind == CharacterClass::Delimiter)
        return column;
    while (column > 0) {
        const int previous = leadColumn(line, column - 1);
        if (classify(line.cell(previous)) != kind)
            break;
        column = previous;
    }
    return column;
}

int wordEnd(const ScreenLine &line, int column, int columns)
{
    column = leadColumn(line, column);
    const CharacterClass kind = classify(line.cell(column));
    auto lastCellOf = [&line](int lead) {
        // A width of 0 counts as 1: a narrow character at lead 3 ends at 3, and a two-cell one at
        // lead 4 ends at 5.
        return lead + std::max<int>(line.cell(lead).width, 1) - 1;
    };
    if (kind == CharacterClass::Delimiter)
        return lastCellOf(column);
    int end = lastCellOf(column);
    // The check against `columns` keeps `end` inside the row.
    while (end + 1 < columns && classify(line.cell(end + 1)) == kind)
        end = lastCellOf(end + 1);
    return end;
}

} // namespace

void Selection::start(LinePosition anchor, SelectionUnit unit)
{
    m_anchor = anchor;
    m_extent = anchor;
    m_unit = unit;
    m_active = true;
}

void Selection::extend(LinePosition extent)
{
    m_extent = extent;
}

LinePosition Selection::first(const Screen &screen) const
{
    // Either end may come first, since the extent can be dragged before the anchor.
    LinePosition position = std::min(m_anchor, m_extent);
    if (m_unit == SelectionUnit::Line) {
        // A line that wrapped is one line: it starts at the first row it runs over.
        while (const ScreenLine *above = screen.numberedLine(position.line - 1)) {
            if (!above->isWrapped())
                break;
            --position.line;
        }
        position.column = 0;
    } else if (const ScreenLine *line = screen.numberedLine(position.line)) {
        position.column = m_unit == SelectionUnit::Word ? wordStart(*line, position.column)
                                                        : leadColumn(*line, position.column);
    }
    return position;
}

LinePosition Selection::last(const Screen &screen) const
{
    LinePosition position = std::max(m_anchor, m_extent);
    if (m_unit == SelectionUnit::Line) {
        while (const ScreenLine *line = screen.numberedLine(position.line)) {
            // Stops at a row that did not wrap, or at the last row the screen has, so `last` never
            // names a missing row.
            if (!line->isWrapped() || !screen.numberedLine(position.line + 1))
                break;
            ++position.line;
        }
        position.column = endOfLine;
    } else if (m_unit == SelectionUnit::Word) {
        if (const ScreenLine *line = screen.numberedLine(position.line))
            position.column = wordEnd(*line, position.column, screen.columns());
    }
    return position;
}

bool Selection::contains(const Screen &screen, qint64 line, int column) const
{
    if (!m_active)
        return false;
    const LinePosition position{line, column};
    // Both ends are worked out again on every call, so a change in the wrapping of rows shows at
    // once.
    return first(screen) <= position && position <= last(screen);
}

QString Selection::text(const Screen &screen) const
{
    if (!m_active)
        return {};
    const LinePosition from = first(screen);
    const LinePosition to = last(screen);
    QString text;
    bool runsOn = false;
    for (qint64 number = from.line; number <= to.line; ++number) {
        const ScreenLine *line = screen.numberedLine(number);
        if (!line)
            continue;
        // `runsOn` still holds the previous row's value here: the break is left out after a row
        // that wrapped.
        if (number != from.line && !runsOn)
            text += QLatin1Char('\n');
        const int firstColumn = number == from.line ? from.column : 0;
        const int lastColumn = number == to.line ? to.column : endOfLine;
        // A row that wrapped goes on in the next one: no line break between them, and
        // its spaces at the end are the text's own.
        runsOn = line->isWrapped() && number != to.line;
        // A row that wraps is never `to.line`, so it is read up to its last cell whatever
        // `lastColumn` holds.
        text += runsOn ? line->textBetween(firstColumn, line->size() - 1,
                                           ScreenLine::TrailingBlanks::Keep)
                       : line->textBetween(firstColumn, lastColumn);
    }
    return text;
}

} // namespace Terminal
