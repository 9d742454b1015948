#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <stop_token>
#include <vector>

namespace Tools {

// A piece of a line to draw at one column of a monospaced grid.
struct TextRun
{
    qint64 column = 0;
    QString text;

    bool operator==(const TextRun &) const = default;
};

// Where the characters of one line fall on a grid of equal columns, so that a line of
// any length can be drawn, scrolled and hit a piece at a time: a wide (East Asian)
// character takes two columns, a tab runs to the next multiple of eight, control
// characters take none and are not drawn, and combining marks ride on the character
// before them. Made once off the main thread for a whole line; it keeps the column of
// a character every few thousand characters, so that finding a column costs at most
// that many steps. The line itself is passed to every call and must be the one it was
// made from.
class TextColumns
{
public:
    static constexpr int tabColumns = 8;

    TextColumns() = default;
    // Stops early, leaving an incomplete layout, once `stop` is requested.
    explicit TextColumns(QStringView line, std::stop_token stop = {});

    // The columns of the whole line.
    qint64 count() const { return m_count; }

    // What to draw of the columns [first, first + count): the characters that cover any
    // of them, in runs that each start at their own column. A run holds narrow
    // characters side by side, or one wide character, which is drawn at its column
    // whatever the advance of the font that has it.
    QList<TextRun> runs(QStringView line, qint64 first, qint64 count) const;

    // The place between two characters nearest to `column` (a fraction of columns
    // from the line's start): the line's length past its end.
    qsizetype indexAt(QStringView line, qreal column) const;
    // The column at which the character at `index` starts; the line's columns at its
    // end.
    qint64 columnAt(QStringView line, qsizetype index) const;

private:
    struct Mark
    {
        qsizetype index = 0;
        qint64 column = 0;
    };

    Mark markAtColumn(qreal column) const;
    Mark markAtIndex(qsizetype index) const;

    // Every few thousand characters, where one starts: the first mark is the line's
    // start. Short lines need only that one, which is not stored.
    std::vector<Mark> m_marks;
    qint64 m_count = 0;
};

} // namespace Tools
