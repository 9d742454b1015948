#include "row_painter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Terminal::Ui {
namespace {

// A stretch of cells drawn with one font and one pair of colours.
struct Run
{
    int start = 0;
    int cells = 0;
    QString text;
    CellAttributes attributes;
    CellColors colors;
    // One character drawn on its own and centred in its cells: a wide one, or a narrow
    // one beyond ASCII, which often comes from a fallback font whose advance is not the
    // cell width and would push the characters after it out of their cells.
    bool alone = false;
};

void drawDecorations(QPainter &painter, const Run &run, qreal top, const CellMetrics &metrics)
{
    const qreal left = run.start * metrics.cellWidth;
    const qreal width = run.cells * metrics.cellWidth;
    const qreal thickness = std::max<qreal>(1.0, metrics.cellHeight / 16.0);
    const auto line = [&](qreal y) {
        painter.fillRect(QRectF(left, y, width, thickness), run.colors.foreground);
    };
    const qreal underline = top + metrics.ascent + thickness;
    if (run.attributes.has(CellStyle::Underline) || run.attributes.has(CellStyle::CurlyUnderline))
        line(underline);
    if (run.attributes.has(CellStyle::DoubleUnderline)) {
        line(underline);
        line(underline + 2 * thickness);
    }
    if (run.attributes.has(CellStyle::Strike))
        line(top + metrics.ascent * 0.65);
    if (run.attributes.has(CellStyle::Overline))
        line(top);
}

void drawRun(QPainter &painter, const Run &run, qreal top, const CellMetrics &metrics)
{
    if (run.text.trimmed().isEmpty() || run.attributes.has(CellStyle::Invisible)) {
        drawDecorations(painter, run, top, metrics);
        return;
    }
    painter.setFont(metrics.fontFor(run.attributes));
    painter.setPen(run.colors.foreground);
    qreal left = run.start * metrics.cellWidth;
    if (run.alone) {
        // A fallback font's glyph may not be exactly as wide as its cells: centre it.
        const qreal advance = QFontMetricsF(painter.font()).horizontalAdvance(run.text);
        left += (run.cells * metrics.cellWidth - advance) / 2;
    }
    painter.drawText(QPointF(left, top + metrics.ascent), run.text);
    drawDecorations(painter, run, top, metrics);
}

} // namespace

CellMetrics CellMetrics::forFont(const QFont &font, qreal lineSpacing)
{
    CellMetrics metrics;
    metrics.regular = font;
    metrics.regular.setKerning(false);
    metrics.bold = metrics.regular;
    metrics.bold.setBold(true);
    metrics.italic = metrics.regular;
    metrics.italic.setItalic(true);
    metrics.boldItalic = metrics.bold;
    metrics.boldItalic.setItalic(true);
    const QFontMetricsF fontMetrics(metrics.regular);
    metrics.cellWidth = std::max<qreal>(1.0, fontMetrics.horizontalAdvance(QLatin1Char('W')));
    const qreal natural = std::ceil(fontMetrics.height());
    metrics.cellHeight = std::max<qreal>(1.0, std::ceil(natural * std::max(lineSpacing, 0.5)));
    metrics.ascent = std::round(fontMetrics.ascent() + (metrics.cellHeight - natural) / 2);
    return metrics;
}

const QFont &CellMetrics::fontFor(const CellAttributes &attributes) const
{
    const bool isBold = attributes.has(CellStyle::Bold);
    const bool isItalic = attributes.has(CellStyle::Italic);
    if (isBold && isItalic)
        return boldItalic;
    if (isBold)
        return bold;
    return isItalic ? italic : regular;
}

void paintRow(QPainter &painter, const ScreenLine &line, int columns, qreal top,
              const CellMetrics &metrics, const TerminalColors &colors, bool screenReversed,
              SelectedColumns selected)
{
    Run run;
    auto flush = [&] {
        if (run.cells > 0) {
            painter.fillRect(QRectF(run.start * metrics.cellWidth, top,
                                    run.cells * metrics.cellWidth, metrics.cellHeight),
                             run.colors.background);
            drawRun(painter, run, top, metrics);
        }
        run = Run{};
    };
    for (int column = 0; column < columns; ++column) {
        const Cell &cell = line.cell(column);
        if (cell.isContinuation())
            continue;
        const bool isSelected = selected.contains(column);
        const CellColors cellColor =
            cellColors(cell.attributes, colors, screenReversed, isSelected);
        const bool wide = cell.width == 2;
        const bool alone = wide || cell.code >= 0x80;
        const bool joins = run.cells > 0 && !alone && !run.alone &&
                           cell.attributes == run.attributes &&
                           cellColor.foreground == run.colors.foreground &&
                           cellColor.background == run.colors.background;
        if (!joins) {
            flush();
            run.start = column;
            run.attributes = cell.attributes;
            run.colors = cellColor;
            run.alone = alone;
        }
        run.cells += wide ? 2 : 1;
        if (cell.isEmpty())
            run.text.append(QLatin1Char(' '));
        else
            run.text.append(line.characterText(column));
    }
    flush();
}

} // namespace Terminal::Ui
