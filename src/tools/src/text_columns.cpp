#include "tools/text_columns.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace Tools {

namespace {

// How many characters lie between two kept columns: finding a column then walks at most
// this far, a few microseconds, and a line of 250 million characters keeps a few
// megabytes of marks.
constexpr qsizetype markSpacing = 4096;

enum class Kind : std::uint8_t
{
    // Rides on the character before it: combining marks, joiners, variation selectors.
    Attached,
    Narrow,
    Wide,
    // Takes no room and is not drawn: control characters other than the tab.
    Hidden,
    Tab
};

Kind classify(char32_t c)
{
    if (c == U'\t')
        return Kind::Tab;
    switch (u_charType(UChar32(c))) {
    case U_CONTROL_CHAR:
        return Kind::Hidden;
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
        return Kind::Attached;
    default:
        break;
    }
    const int width = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? Kind::Wide : Kind::Narrow;
}

// The kinds of the Basic Multilingual Plane, looked up once: a line of mostly Japanese
// text then costs a table read a character, not two property look-ups.
const std::array<Kind, 0x10000> &basicKinds()
{
    static const auto table = [] {
        std::array<Kind, 0x10000> kinds{};
        for (char32_t c = 0; c < 0x10000; ++c)
            kinds[c] = classify(c);
        return kinds;
    }();
    return table;
}

// One character as the grid sees it: a code point with the marks that ride on it.
struct Cell
{
    qsizetype index = 0;
    qsizetype length = 0;
    qint64 column = 0;
    int width = 0;
    Kind kind = Kind::Narrow;
};

// Steps through a line a character at a time from a known place and column.
class CellWalker
{
public:
    CellWalker(QStringView line, qsizetype index, qint64 column)
        : m_line(line), m_index(index), m_column(column)
    {
    }

    qint64 column() const { return m_column; }

    // Passes over printable ASCII before `limit` at one column a character, the bulk of
    // most long lines, stopping before the last such character ahead of anything else,
    // which a mark may ride on.
    void skipPlain(qsizetype limit)
    {
        const qsizetype end = std::min(limit, m_line.size() - 1);
        qsizetype i = m_index;
        while (i < end && m_line[i].unicode() >= 0x20 && m_line[i].unicode() < 0x7f &&
               m_line[i + 1].unicode() < 0x80)
            ++i;
        m_column += i - m_index;
        m_index = i;
    }

    bool next(Cell &cell)
    {
        if (m_index >= m_line.size())
            return false;
        cell.index = m_index;
        cell.column = m_column;
        cell.kind = kindAt(m_index, m_index);
        // A mark with nothing before it to ride on is not drawn.
        if (cell.kind == Kind::Attached)
            cell.kind = Kind::Hidden;
        while (m_index < m_line.size()) {
            qsizetype after = m_index;
            if (kindAt(m_index, after) != Kind::Attached)
                break;
            m_index = after;
        }
        cell.length = m_index - cell.index;
        cell.width = widthOf(cell.kind);
        m_column += cell.width;
        return true;
    }

private:
    // The kind of the code point at `at`, with `after` moved past it.
    Kind kindAt(qsizetype at, qsizetype &after) const
    {
        const char16_t unit = m_line[at].unicode();
        after = at + 1;
        if (unit < 0x80)
            return unit >= 0x20 && unit < 0x7f ? Kind::Narrow
                   : unit == u'\t'             ? Kind::Tab
                                               : Kind::Hidden;
        if (QChar::isHighSurrogate(unit) && after < m_line.size() &&
            QChar::isLowSurrogate(m_line[after].unicode())) {
            ++after;
            return classify(QChar::surrogateToUcs4(unit, m_line[at + 1].unicode()));
        }
        // A lone surrogate shows as one replacement character.
        if (QChar::isSurrogate(unit))
            return Kind::Narrow;
        return basicKinds()[unit];
    }

    int widthOf(Kind kind) const
    {
        switch (kind) {
        case Kind::Narrow:
            return 1;
        case Kind::Wide:
            return 2;
        case Kind::Tab:
            return int(TextColumns::tabColumns - m_column % TextColumns::tabColumns);
        case Kind::Attached:
        case Kind::Hidden:
            break;
        }
        return 0;
    }

    QStringView m_line;
    qsizetype m_index;
    qint64 m_column;
};

} // namespace

TextColumns::TextColumns(QStringView line, std::stop_token stop)
{
    CellWalker walker(line, 0, 0);
    qsizetype nextMark = markSpacing;
    Cell cell;
    while (true) {
        walker.skipPlain(nextMark);
        if (!walker.next(cell))
            break;
        if (cell.index < nextMark)
            continue;
        if (stop.stop_requested())
            return;
        m_marks.push_back({cell.index, cell.column});
        nextMark = cell.index + markSpacing;
    }
    m_count = walker.column();
}

TextColumns::Mark TextColumns::markAtColumn(qreal column) const
{
    const auto after = std::upper_bound(m_marks.begin(), m_marks.end(), column,
                                        [](qreal c, const Mark &m) { return c < qreal(m.column); });
    return after == m_marks.begin() ? Mark{} : *(after - 1);
}

TextColumns::Mark TextColumns::markAtIndex(qsizetype index) const
{
    const auto after = std::upper_bound(m_marks.begin(), m_marks.end(), index,
                                        [](qsizetype i, const Mark &m) { return i < m.index; });
    return after == m_marks.begin() ? Mark{} : *(after - 1);
}

QList<TextRun> TextColumns::runs(QStringView line, qint64 first, qint64 count) const
{
    QList<TextRun> runs;
    const Mark mark = markAtColumn(qreal(first));
    CellWalker walker(line, mark.index, mark.column);
    const qint64 end = first + count;
    // Narrow characters join the run before them when nothing came between.
    qint64 narrowRunEnd = -1;
    Cell cell;
    while (walker.next(cell) && cell.column < end) {
        if (cell.column + cell.width <= first || cell.kind == Kind::Hidden)
            continue;
        if (cell.kind == Kind::Tab) {
            narrowRunEnd = -1;
            continue;
        }
        const QStringView text = line.mid(cell.index, cell.length);
        if (cell.kind == Kind::Narrow && cell.column == narrowRunEnd)
            runs.last().text += text;
        else
            runs.append({cell.column, text.toString()});
        narrowRunEnd = cell.kind == Kind::Narrow ? cell.column + 1 : -1;
    }
    return runs;
}

qsizetype TextColumns::indexAt(QStringView line, qreal column) const
{
    if (column <= 0)
        return 0;
    const Mark mark = markAtColumn(column);
    CellWalker walker(line, mark.index, mark.column);
    Cell cell;
    while (walker.next(cell)) {
        if (column < qreal(cell.column + cell.width))
            return column - qreal(cell.column) < qreal(cell.width) / 2 ? cell.index
                                                                       : cell.index + cell.length;
    }
    return line.size();
}

qint64 TextColumns::columnAt(QStringView line, qsizetype index) const
{
    if (index >= line.size())
        return m_count;
    const Mark mark = markAtIndex(index);
    CellWalker walker(line, mark.index, mark.column);
    Cell cell;
    while (walker.next(cell))
        if (cell.index + cell.length > index)
            return cell.column;
    return m_count;
}

} // namespace Tools
