#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How marked text of an input method is laid out over the terminal's cells: the first
// row starts at the cursor column, every further row at column 0; a character takes one
// or two cells and is never split across rows.
namespace Terminal::IMEOverlayWrap {

struct Row
{
    int column = 0;  // first cell of the row
    QString text;    // the characters of the row
    int columns = 0; // cells the row occupies

    bool operator==(const Row &) const = default;
};

QList<Row> rows(const QString &text, int startColumn, int columns);

// The user-perceived characters (graphemes) of a text, in order.
QStringList characters(const QString &text);
// Cells a character (a grapheme) takes: 2 when its first code point is wide, else 1.
int cellWidth(QStringView character);
// East Asian wide and full-width code points, and the common emoji blocks.
bool isWide(char32_t scalar);

} // namespace Terminal::IMEOverlayWrap
