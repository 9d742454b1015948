#pragma once

#include "tools/diff_engine.h"
#include "tools/text_columns.h"

#include <compare>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace Tools {

// A place in the text of a diff: a line, and a place between two of its characters.
struct DiffTextPoint
{
    qsizetype row = 0;
    qsizetype index = 0;

    auto operator<=>(const DiffTextPoint &) const = default;
};

// The lines of a text diff as the comparison sheet shows them, one row a line in a
// monospaced grid. The columns of every line are laid out once, off the main thread,
// when the rows are made; a row is then drawn, hit and copied only as far as asked,
// so a line of millions of characters costs a paint no more than a short one.
class DiffRows
{
public:
    DiffRows() = default;
    // Stops early, leaving rows fit only to be dropped, once `stop` is requested.
    explicit DiffRows(QList<DiffLine> lines, std::stop_token stop = {});

    const QList<DiffLine> &lines() const { return m_lines; }
    qsizetype count() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The columns of the longest line: how far the rows scroll sideways.
    qint64 widestColumns() const { return m_widest; }

    // What `row` shows of the columns [first, first + count).
    QList<TextRun> runs(qsizetype row, qint64 first, qint64 count) const;

    // The place nearest to `column` (a fraction of columns) on `row`, which is kept
    // within the rows.
    DiffTextPoint pointAt(qsizetype row, qreal column) const;
    // The place just past the last character of the last line.
    DiffTextPoint end() const;
    // The word around a place (letters, digits and underscores), or the one character
    // there when it is none of those.
    std::pair<DiffTextPoint, DiffTextPoint> wordAt(DiffTextPoint point) const;

    // The columns of `row` that the text between `from` and `to` (in either order)
    // covers, none when it covers nothing of it. A line crossed to its end also covers
    // one column past its last character, for its line feed.
    std::optional<std::pair<qint64, qint64>> selectedColumns(DiffTextPoint from, DiffTextPoint to,
                                                             qsizetype row) const;
    // The text between two places, in either order, lines joined by line feeds.
    QString text(DiffTextPoint from, DiffTextPoint to) const { return text(m_lines, from, to); }
    // The same of `lines`, on any thread, without the rows.
    static QString text(const QList<DiffLine> &lines, DiffTextPoint from, DiffTextPoint to);

    // Frees rows on a worker so that the main thread does not wait for it (see
    // releaseGradually of a text).
    static void releaseGradually(DiffRows rows);

private:
    QList<DiffLine> m_lines;
    std::vector<TextColumns> m_columns;
    qint64 m_widest = 0;
};

// Frees a text, on a worker so that the main thread does not wait for it: a text of
// hundreds of megabytes that nothing else shares gives its pages back a slice at a
// time before it is freed.
void releaseGradually(QString text);

} // namespace Tools
