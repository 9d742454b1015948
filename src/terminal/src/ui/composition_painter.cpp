/*
 * Lays out and paints an input method's marked text over the terminal's cells. layoutComposition
 * wraps the text into rows and fixes the band they fill. caretRect and paintComposition then walk
 * those same rows character by character: the first to find the caret's cell, the second to draw.
 * Both place row n at the frame's top plus n cell heights, so the layout must be made with the
 * cell height that paints it.
 */
#include "composition_painter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <algorithm>

namespace Terminal::Ui {
CompositionLayout layoutComposition(const QString &text, int cursorColumn, qreal cursorTop,
                                    int columns, qreal viewHeight, qreal cellWidth,
                                    qreal cellHeight)
{
    CompositionLayout layout;
    layout.rows = IMEOverlayWrap::rows(text, cursorColumn, columns);
    const qreal height = cellHeight * std::max<qsizetype>(layout.rows.size(), 1);
    // Moves the band up so that it ends at the view's bottom, but never above the top. For
    // example, with a cursor at 300, a view of 320 and three rows of 20 (60), the band starts at
    // 260. A band taller than the view starts at 0.
    const qreal top = std::max<qreal>(std::min(cursorTop, viewHeight - height), 0);
    layout.frame = QRectF(0, top, cellWidth * std::max(columns, 1), height);
    return layout;
}

QRectF CompositionLayout::caretRect(int caret, qreal cellWidth, qreal cellHeight) const
{
    int index = 0;
    int column = rows.isEmpty() ? 0 : rows.first().column;
    qreal top = frame.top();
    for (int row = 0; row < rows.size(); ++row) {
        top = frame.top() + row * cellHeight;
        column = rows[row].column;
        for (const QString &character : IMEOverlayWrap::characters(rows[row].text)) {
            // The caret counts UTF-16 units, so a character of two units advances the index by
            // two. A caret past the last character falls through to the cell after it.
            if (index >= caret)
                return {column * cellWidth, top, cellWidth, cellHeight};
            index += int(character.size());
            column += IMEOverlayWrap::cellWidth(character);
        }
    }
    return {column * cellWidth, top, cellWidth, cellHeight};
}

void paintComposition(QPainter &painter, const CompositionLayout &layout,
                      const CellMetrics &metrics, const TerminalColors &colors,
                      qreal devicePixelRatio)
{
    if (layout.rows.isEmpty())
        return;
    // Half a device pixel in logical units, but never thinner than one logical pixel.
    const qreal underline = std::max<qreal>(devicePixelRatio * 0.5, 1);
    const QFontMetricsF fontMetrics(metrics.regular);
    // A character's width is measured once per pass, however often it appears.
    QHash<QString, qreal> widths;
    painter.save();
    painter.setFont(metrics.regular);
    painter.setPen(colors.foreground);
    for (int index = 0; index < layout.rows.size(); ++index) {
        const IMEOverlayWrap::Row &row = layout.rows[index];
        const qreal top = layout.frame.top() + index * metrics.cellHeight;
        const qreal left = row.column * metrics.cellWidth;
        const qreal total = row.columns * metrics.cellWidth;
        painter.fillRect(QRectF(left, top, total, metrics.cellHeight), colors.background);
        qreal x = left;
        for (const QString &character : IMEOverlayWrap::characters(row.text)) {
            const qreal advance = metrics.cellWidth * IMEOverlayWrap::cellWidth(character);
            auto width = widths.find(character);
            if (width == widths.end())
                width = widths.insert(character, fontMetrics.horizontalAdvance(character));
            // The character is centred in its cells. For example, a wide character with two cells
            // of 10 has an advance of 20; a font width of 16 is drawn 2 in.
            painter.drawText(QPointF(x + (advance - *width) / 2, top + metrics.ascent), character);
            x += advance;
        }
        painter.fillRect(QRectF(left, top + metrics.cellHeight - underline, total, underline),
                         colors.foreground);
    }
    painter.restore();
}

} // namespace Terminal::Ui
