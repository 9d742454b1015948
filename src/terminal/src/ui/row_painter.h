#pragma once

#include "terminal/screen_line.h"
#include "terminal/terminal_colors.h"

#include <QFont>

class QPainter;

namespace Terminal::Ui {

// The fonts and cell size a terminal is drawn with.
struct CellMetrics
{
    QFont regular;
    QFont bold;
    QFont italic;
    QFont boldItalic;
    qreal cellWidth = 8;
    qreal cellHeight = 16;
    qreal ascent = 12;

    static CellMetrics forFont(const QFont &font, qreal lineSpacing);
    const QFont &fontFor(const CellAttributes &attributes) const;
};

// Which columns of a row are selected: [first, last], or none when first > last.
struct SelectedColumns
{
    int first = 1;
    int last = 0;
    bool contains(int column) const { return column >= first && column <= last; }
};

// Paints one row of cells: backgrounds, then characters in runs of equal attributes,
// then underlines and strike-through lines.
void paintRow(QPainter &painter, const ScreenLine &line, int columns, qreal top,
              const CellMetrics &metrics, const TerminalColors &colors, bool screenReversed,
              SelectedColumns selected);

} // namespace Terminal::Ui
