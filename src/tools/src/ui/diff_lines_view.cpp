/*
 * Draws the rows of a text diff from a DiffRows that it does not own, painting only the rows in
 * view and, in each, only the columns that fit. The vertical scroll bar counts pixels and the
 * sideways one counts columns, each the advance of '0'. Mouse positions become DiffTextPoints
 * through pointAt, and the selection is the span from m_anchor to m_cursor. It is drawn by
 * painting a row's runs a second time in highlight colours, clipped to the selected columns.
 * Copying builds the text on a worker, then puts it on the clipboard and hands the clipboard's
 * previous text to another worker for release.
 */
#include "ui/diff_lines_view.h"

#include "browser/browser_services.h"
#include "core/localized_text.h"
#include "core/work.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <memory>

namespace Tools::Ui {

namespace {

// Room above the first row and below the last.
constexpr int listPadding = 4;
// Room left and right of a row, the marker's box, and the space between it and the text.
constexpr int rowPadding = 12;
// With rowPadding these put the text 12 + 14 + 8 = 34 pixels from the left edge.
constexpr int markerWidth = 14;
constexpr int markerSpacing = 8;
// How many columns one step of the sideways scroll bar moves.
constexpr int columnStep = 4;

const QColor addedColor(0x30, 0xa4, 0x6c);
const QColor removedColor(0xe5, 0x48, 0x4d);

// Takes the colour by value and returns the changed copy, leaving the shared constants untouched.
QColor withOpacity(QColor color, float opacity)
{
    color.setAlphaF(opacity);
    return color;
}

} // namespace

// With both bars always shown, the viewport's size never depends on the ranges that
// updateScrollBars works out from that size.
DiffLinesView::DiffLinesView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void DiffLinesView::setRows(const DiffRows *rows)
{
    m_rows = rows;
    // A new set of rows drops the selection, as its points would refer to the old rows.
    m_anchor = m_cursor = {};
    updateScrollBars();
    viewport()->update();
}

void DiffLinesView::selectAll()
{
    // From a default point to the rows' end, which covers the whole text; without rows it does
    // nothing.
    if (m_rows)
        select({}, m_rows->end());
}

// A selection across long lines can be hundreds of megabytes, which would hold up the
// window while it is copied together.
void DiffLinesView::copy()
{
    // An empty selection leaves the clipboard as it was.
    if (!m_rows || m_anchor == m_cursor)
        return;
    auto text = std::make_shared<QString>();
    // The shared string carries the result from the worker's callable to the second callable,
    // which touches the clipboard; Qt allows that only on the GUI thread.
    Browser::runOnWorker(
        this,
        [lines = m_rows->lines(), from = m_anchor, to = m_cursor, text] {
            *text = DiffRows::text(lines, from, to);
        },
        [text] {
            QClipboard *clipboard = QGuiApplication::clipboard();
            // What this view copied before can be as large; it goes on a worker.
            QString previous;
            // The previous text is only read when this application owns the clipboard.
            if (clipboard->ownsClipboard() && clipboard->mimeData())
                previous = clipboard->mimeData()->text();
            clipboard->setText(*text);
            (void)Core::Work::shared().run(Core::WorkShare::cpu(),
                                           [previous = std::move(previous)]() mutable {
                                               releaseGradually(std::move(previous));
                                           });
        });
}

int DiffLinesView::rowHeight() const
{
    // Two pixels more than the font's height leave one above and one below the text; paintRow's
    // baseline starts at top + 1 to match.
    return fontMetrics().height() + 2;
}

qreal DiffLinesView::columnWidth() const
{
    // Every column is as wide as '0', and at least one pixel, so divisions by it never divide by
    // zero.
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
}

int DiffLinesView::textLeft() const
{
    return rowPadding + markerWidth + markerSpacing;
}

qint64 DiffLinesView::visibleColumns() const
{
    // With a viewport 434 wide and 8-pixel columns: (434 - 34 - 12) / 8 = 48 visible columns;
    // never fewer than one.
    const qreal width = viewport()->width() - textLeft() - rowPadding;
    return std::max<qint64>(1, qint64(width / columnWidth()));
}

void DiffLinesView::updateScrollBars()
{
    const qsizetype rows = m_rows ? m_rows->count() : 0;
    // Worked in 64 bits so many rows cannot overflow, then clamped to int for the scroll bar. 100
    // rows of 18 pixels: 8 + 1800 = 1808, so a 600-pixel viewport gives a range of 0 to 1208.
    const qint64 height = 2 * listPadding + qint64(rows) * rowHeight();
    verticalScrollBar()->setRange(
        0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight());
    // One column past the longest line, where a selection shows the line feed.
    const qint64 columns = (m_rows ? m_rows->widestColumns() : 0) + 1;
    // With a widest line of 200 columns and 48 visible: 201 - 48 = 153 steps of range.
    horizontalScrollBar()->setRange(
        0, int(std::clamp<qint64>(columns - visibleColumns(), 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(int(std::min<qint64>(visibleColumns(), INT_MAX)));
    horizontalScrollBar()->setSingleStep(columnStep);
}

void DiffLinesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void DiffLinesView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
}

// The sideways bar counts columns, not pixels, so the rows are drawn anew rather than
// moved.
void DiffLinesView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void DiffLinesView::paintEvent(QPaintEvent *)
{
    if (!m_rows || m_rows->isEmpty())
        return;
    QPainter painter(viewport());
    const int height = rowHeight();
    const int scrolled = verticalScrollBar()->value();
    // Scrolled by 100 with 18-pixel rows: (100 - 4) / 18 = row 5 first; a 600-pixel viewport gives
    // (100 + 600 - 4) / 18 = row 38 last, capped at the final row.
    const qsizetype first = std::max(0, (scrolled - listPadding) / height);
    const qsizetype last = std::min<qsizetype>(
        m_rows->count() - 1, (scrolled + viewport()->height() - listPadding) / height);
    for (qsizetype row = first; row <= last; ++row)
        paintRow(painter, row, listPadding + int(row) * height - scrolled);
}

void DiffLinesView::paintRow(QPainter &painter, qsizetype row, int top)
{
    const int height = rowHeight();
    const int width = viewport()->width();
    const DiffLineKind kind = m_rows->lines()[row].kind;
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QColor markerColor = kind == DiffLineKind::Added     ? addedColor
                               : kind == DiffLineKind::Removed ? removedColor
                                                               : secondary;
    // Common rows keep the plain ground; added and removed rows get their marker colour at 12%
    // opacity.
    if (kind != DiffLineKind::Common)
        painter.fillRect(0, top, width, height, withOpacity(markerColor, 0.12f));

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(markerColor);
    const QString marker = kind == DiffLineKind::Added     ? QStringLiteral("+")
                           : kind == DiffLineKind::Removed ? QStringLiteral("-")
                                                           : QString();
    if (!marker.isEmpty())
        painter.drawText(QRect(rowPadding, top, markerWidth, height), Qt::AlignCenter, marker);

    painter.setFont(font());
    const QRect textArea(textLeft(), top, width - textLeft(), height);
    // save and restore bracket the clipping, so the next row starts with an unclipped painter.
    painter.save();
    painter.setClipRect(textArea);
    const qint64 scrolledColumns = horizontalScrollBar()->value();
    // One column more on each side than fits, for the characters cut at the edges.
    const qint64 firstColumn = std::max<qint64>(0, scrolledColumns - 1);
    // From one column before the scrolled position up to two past the last visible one, so
    // characters cut at either edge are still drawn.
    const QList<TextRun> runs = m_rows->runs(row, firstColumn, visibleColumns() + 3);
    const int baseline = top + 1 + fontMetrics().ascent();
    painter.setPen(palette().color(QPalette::Text));
    paintRuns(painter, runs, baseline);
    // selectedColumns gives the selected column range within this row, if any. The highlight is
    // kept a pixel outside the text area on either side so it never spills over the marker column.
    if (const auto selected = m_rows->selectedColumns(m_anchor, m_cursor, row)) {
        const qreal column = columnWidth();
        const qreal left = textLeft() + qreal(selected->first - scrolledColumns) * column;
        const qreal right = textLeft() + qreal(selected->second - scrolledColumns) * column;
        const QRectF highlight(QPointF(std::max<qreal>(left, textLeft() - 1), top),
                               QPointF(std::min<qreal>(right, width + 1), top + height));
        // Skips a selection that lies wholly out of view.
        if (highlight.width() > 0) {
            // Painting the runs again, clipped to the highlight, recolours only the selected part
            // of the line.
            painter.setClipRect(highlight.intersected(QRectF(textArea)));
            painter.fillRect(highlight, palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
            paintRuns(painter, runs, baseline);
        }
    }
    painter.restore();
}

void DiffLinesView::paintRuns(QPainter &painter, const QList<TextRun> &runs, int baseline) const
{
    const qreal column = columnWidth();
    const qint64 scrolledColumns = horizontalScrollBar()->value();
    for (const TextRun &run : runs)
        painter.drawText(
            QPointF(textLeft() + qreal(run.column - scrolledColumns) * column, baseline), run.text);
}

DiffTextPoint DiffLinesView::pointAt(QPoint position) const
{
    const int y = position.y() + verticalScrollBar()->value() - listPadding;
    // A point above the first row maps to row 0; a point below the last passes its row unchanged
    // to m_rows->pointAt.
    const qsizetype row = y < 0 ? 0 : y / rowHeight();
    const qreal column = horizontalScrollBar()->value() +
                         std::max<qreal>(0, position.x() - textLeft()) / columnWidth();
    return m_rows->pointAt(row, column);
}

// While a selection is dragged past an edge, the rows move towards the pointer.
void DiffLinesView::scrollTowards(QPoint position)
{
    // One single step per mouse move: the rows keep moving only while the pointer does.
    if (position.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The left edge counts from the text, so dragging over the marker column scrolls back.
    if (position.x() < textLeft())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.x() > viewport()->width())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void DiffLinesView::select(DiffTextPoint anchor, DiffTextPoint cursor)
{
    m_anchor = anchor;
    m_cursor = cursor;
    viewport()->update();
}

void DiffLinesView::mousePressEvent(QMouseEvent *event)
{
    if (!m_rows || m_rows->isEmpty() || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const DiffTextPoint point = pointAt(event->position().toPoint());
    // Shift keeps the earlier anchor, so the click only moves the selection's far end.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    select(extend ? m_anchor : point, point);
    // Only drags that began with a left press in rows select; other moves go to the base class.
    m_selecting = true;
}

void DiffLinesView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint position = event->position().toPoint();
    scrollTowards(position);
    select(m_anchor, pointAt(position));
}

void DiffLinesView::mouseReleaseEvent(QMouseEvent *event)
{
    m_selecting = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void DiffLinesView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_rows || m_rows->isEmpty() || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // wordAt gives the start and end points of the word under the pointer, and both become the
    // selection.
    const auto [from, to] = m_rows->wordAt(pointAt(event->position().toPoint()));
    select(from, to);
}

void DiffLinesView::keyPressEvent(QKeyEvent *event)
{
    // Copy and Select All are taken before the base class can treat these keys as scrolling.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void DiffLinesView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copying =
        menu.addAction(Core::localizedText(QStringLiteral("コピー"), QStringLiteral("Copy")), this,
                       &DiffLinesView::copy);
    // Copy is offered only when something is selected; Select All is always there and does nothing
    // without rows.
    copying->setEnabled(m_anchor != m_cursor);
    menu.addAction(
        Core::localizedText(QStringLiteral("すべてを選択"), QStringLiteral("Select All")), this,
        &DiffLinesView::selectAll);
    // exec waits until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

} // namespace Tools::Ui
