#pragma once

#include "row_painter.h"
#include "terminal/ime_overlay_wrap.h"

#include <QRectF>

namespace Terminal::Ui {

// Where an input method's marked text stands over the cells: its wrapped rows and the
// band they fill, which starts at the cursor's row and is moved up when it would
// reach below the view.
struct CompositionLayout
{
    QList<IMEOverlayWrap::Row> rows;
    QRectF frame;

    // The rectangle of the cell before which the marked text's caret stands (after
    // the last character when the caret is at the end).
    QRectF caretRect(int caret, qreal cellWidth, qreal cellHeight) const;
};

CompositionLayout layoutComposition(const QString &text, int cursorColumn, qreal cursorTop,
                                    int columns, qreal viewHeight, qreal cellWidth,
                                    qreal cellHeight);

// Paints the marked text: each character centred in its one or two cells on the
// terminal's background, with an underline under the cells used.
void paintComposition(QPainter &painter, const CompositionLayout &layout,
                      const CellMetrics &metrics, const TerminalColors &colors,
                      qreal devicePixelRatio);

} // namespace Terminal::Ui
