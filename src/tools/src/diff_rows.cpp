/*
 * Holds a diff's lines together with one TextColumns per line, which translates between character
 * indices and display columns. The constructor builds these column maps in order and returns early
 * once a stop is requested, leaving maps only for the lines before that point. Mouse handling goes
 * through pointAt, wordAt and end. Painting uses runs and selectedColumns, and text copies a
 * selection with rows joined by newlines. releaseGradually returns the pages of large line texts
 * in slices, and only when those texts are not shared.
 */
#include "tools/diff_rows.h"

#include "platform/native_memory.h"

#include <algorithm>

namespace Tools {

namespace {

// A double click never looks further than this for the ends of a word, so that a line
// of one endless word does not hold up the window.
constexpr qsizetype longestWord = 1024;

bool isWordCharacter(QChar c)
{
    // Marks count as word characters so combining accents stay inside the word, and underscores so
    // identifiers are selected whole.
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

} // namespace

DiffRows::DiffRows(QList<DiffLine> lines, std::stop_token stop) : m_lines(std::move(lines))
{
    m_columns.reserve(size_t(m_lines.size()));
    for (const DiffLine &line : std::as_const(m_lines)) {
        if (stop.stop_requested())
            return;
        m_columns.emplace_back(line.text, stop);
        m_widest = std::max(m_widest, m_columns.back().count());
    }
}

QList<TextRun> DiffRows::runs(qsizetype row, qint64 first, qint64 count) const
{
    return m_columns[size_t(row)].runs(m_lines[row].text, first, count);
}

DiffTextPoint DiffRows::pointAt(qsizetype row, qreal column) const
{
    if (m_lines.isEmpty())
        return {};
    // A row above or below the text is clamped to the first or last row: row -3 becomes 0.
    row = std::clamp<qsizetype>(row, 0, m_lines.size() - 1);
    return {row, m_columns[size_t(row)].indexAt(m_lines[row].text, column)};
}

DiffTextPoint DiffRows::end() const
{
    if (m_lines.isEmpty())
        return {};
    return {m_lines.size() - 1, m_lines.last().text.size()};
}

std::pair<DiffTextPoint, DiffTextPoint> DiffRows::wordAt(DiffTextPoint point) const
{
    const QString &text = m_lines[point.row].text;
    // An index at or past the end gives an empty range, and a non-word character is selected on
    // its own. In "foo_bar baz" at index 2 the range widens to [0, 7), which is "foo_bar".
    if (point.index >= text.size())
        return {point, point};
    if (!isWordCharacter(text[point.index]))
        return {point, {point.row, point.index + 1}};
    qsizetype from = point.index;
    // Each direction scans at most longestWord characters, so a longer word is selected only in
    // part.
    while (from > 0 && point.index - from < longestWord && isWordCharacter(text[from - 1]))
        --from;
    qsizetype to = point.index + 1;
    while (to < text.size() && to - point.index < longestWord && isWordCharacter(text[to]))
        ++to;
    return {{point.row, from}, {point.row, to}};
}

std::optional<std::pair<qint64, qint64>>
DiffRows::selectedColumns(DiffTextPoint from, DiffTextPoint to, qsizetype row) const
{
    // Swapping makes a selection dragged backwards behave like one dragged forwards.
    if (to < from)
        std::swap(from, to);
    if (row < from.row || row > to.row || from == to)
        return std::nullopt;
    const QString &text = m_lines[row].text;
    const TextColumns &columns = m_columns[size_t(row)];
    const qint64 start = row == from.row ? columns.columnAt(text, from.index) : 0;
    // A row crossed entirely is marked one column past its text, so the mark goes beyond the last
    // character.
    const qint64 end = row == to.row ? columns.columnAt(text, to.index) : columns.count() + 1;
    // A selection ending at index 0 of this row marks nothing on it.
    if (end <= start)
        return std::nullopt;
    return std::pair{start, end};
}

QString DiffRows::text(const QList<DiffLine> &lines, DiffTextPoint from, DiffTextPoint to)
{
    if (to < from)
        std::swap(from, to);
    if (lines.isEmpty() || from == to)
        return {};
    if (from.row == to.row)
        return lines[from.row].text.mid(from.index, to.index - from.index);
    // A selection across long lines can be hundreds of megabytes: made in one piece.
    qsizetype length = lines[from.row].text.size() - from.index + to.index;
    for (qsizetype row = from.row + 1; row <= to.row; ++row)
        length += 1 + (row < to.row ? lines[row].text.size() : 0);
    QString text;
    text.reserve(length);
    text += QStringView(lines[from.row].text).mid(from.index);
    for (qsizetype row = from.row + 1; row < to.row; ++row) {
        text += QLatin1Char('\n');
        text += lines[row].text;
    }
    text += QLatin1Char('\n');
    text += QStringView(lines[to.row].text).left(to.index);
    return text;
}

void DiffRows::releaseGradually(DiffRows rows)
{
    // A list shared with another copy is left untouched, so its other owner keeps its texts.
    if (!rows.m_lines.isDetached())
        return;
    for (DiffLine &line : rows.m_lines)
        Tools::releaseGradually(std::move(line.text));
}

void releaseGradually(QString text)
{
    // Pages are dropped only for a string this copy owns alone.
    if (text.isDetached())
        Platform::dropPagesGradually(text.data(), size_t(text.size()) * sizeof(QChar));
}

} // namespace Tools
