/*
 * Decides from a captured image whether an item view's visible rows have been fully drawn.
 * `areasToPaint` lists, in viewport coordinates, each cell of every row wholly on screen,
 * splitting the first column of a table or tree into picture and text. `rowsPaintedComplete`
 * scales each area by the image's device pixel ratio, offsets it by `origin`, and uses `hasInk` to
 * require a visibly different pixel in every area. For tables and trees it first asks the model
 * whether every such row has a decoration.
 */
#include "painted_rows.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>

namespace Window::Ui {

namespace {

// Cells are looked at inside a margin, where grid lines and the focus frame of the
// current cell are drawn.
constexpr int cellMargin = 2;
// Space beside a picture before the text begins.
constexpr int pictureGap = 4;
// How far, summed over red, green and blue, a pixel must differ from the background to
// count as drawn: antialiased glyph edges differ less, their strokes far more.
constexpr int inkDistance = 60;

// Differences are summed over the three channels. Against white, (230,230,230) differs by 75 and
// counts as ink, while (240,240,240) differs by 45 and does not.
bool standsOut(QRgb pixel, QRgb background)
{
    return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
               std::abs(qBlue(pixel) - qBlue(background)) >
           inkDistance;
}

bool isColumnShown(const QAbstractItemView &view, int column)
{
    // A hidden or zero-width column is not expected to hold anything.
    if (const auto *table = qobject_cast<const QTableView *>(&view))
        return !table->isColumnHidden(column) && table->columnWidth(column) > 0;
    if (const auto *tree = qobject_cast<const QTreeView *>(&view))
        return !tree->isColumnHidden(column) && tree->columnWidth(column) > 0;
    // Views without columns, such as list views, draw only column 0.
    return column == 0;
}

bool hasColumns(const QAbstractItemView &view)
{
    return qobject_cast<const QTableView *>(&view) || qobject_cast<const QTreeView *>(&view);
}

// The first column's cell as its picture and its text.
void addNameCell(const QAbstractItemView &view, const QRect &cell, QList<QRect> &areas)
{
    // Without a valid icon size, the picture is assumed to be as wide as the cell is tall.
    const int iconWidth = view.iconSize().isValid() ? view.iconSize().width() : cell.height();
    // For a 300 px cell and a 16 px icon the picture area is 20 px wide. For a 30 px cell it is
    // capped at half the cell, 15 px.
    const int pictureWidth = qMin(cell.width() / 2, iconWidth + pictureGap);
    // Moving the right edge left by `pictureWidth - cell.width()` leaves the area exactly
    // `pictureWidth` wide.
    areas.append(cell.adjusted(0, 0, pictureWidth - cell.width(), 0));
    areas.append(cell.adjusted(pictureWidth, 0, 0, 0));
}

// The first cell of each row wholly on screen.
QList<QModelIndex> rowsOnScreen(const QAbstractItemView &view)
{
    QList<QModelIndex> rows;
    const int height = view.viewport()->height();
    // The scan starts just inside the viewport's top left and goes down by sibling row. It stops
    // at the model's end or at the first row whose bottom passes the viewport, so a partly shown
    // row is left out.
    for (QModelIndex row = view.indexAt(QPoint(1, 1));
         row.isValid() && view.visualRect(row).bottom() < height;
         row = row.siblingAtRow(row.row() + 1))
        rows.append(row.siblingAtColumn(0));
    return rows;
}

} // namespace

bool hasInk(const QImage &image, const QRect &area)
{
    // Only the part of the area inside the image is looked at.
    const QRect inside = area & image.rect();
    if (inside.isEmpty())
        return false;
    // The area's top-left pixel stands for its background; the cell margin keeps that corner off
    // grid lines and the focus frame.
    const QRgb background = image.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The scan stops at the first pixel that stands out.
            if (standsOut(image.pixel(x, y), background))
                return true;
        }
    }
    return false;
}

QList<QRect> areasToPaint(const QAbstractItemView &view)
{
    QList<QRect> areas;
    const QAbstractItemModel *model = view.model();
    const QRect screen = view.viewport()->rect();
    if (!model)
        return areas;
    // Views without columns are looked at in column 0 only.
    const int columns = hasColumns(view) ? model->columnCount(view.rootIndex()) : 1;
    for (const QModelIndex &row : rowsOnScreen(view)) {
        for (int column = 0; column < columns; ++column) {
            if (!isColumnShown(view, column))
                continue;
            // The cell is clipped to the viewport, then shrunk by 2 px on each side, so a 100×20
            // cell becomes 96×16.
            const QRect cell = (view.visualRect(row.siblingAtColumn(column)) & screen)
                                   .adjusted(cellMargin, cellMargin, -cellMargin, -cellMargin);
            // A cell 4 px or less in either size, or off screen, is empty after this and is
            // skipped.
            if (cell.isEmpty())
                continue;
            if (column == 0 && hasColumns(view))
                addNameCell(view, cell, areas);
            else
                areas.append(cell);
        }
    }
    return areas;
}

bool rowsHavePictures(const QAbstractItemView &view)
{
    const QList<QModelIndex> rows = rowsOnScreen(view);
    // With no rows on screen this is true. `rowsPaintedComplete` still returns false in that case,
    // because its area list is then empty.
    return std::all_of(rows.cbegin(), rows.cend(), [](const QModelIndex &row) {
        const QVariant picture = row.data(Qt::DecorationRole);
        // A decoration counts if it converts to a non-null icon or a non-null pixmap.
        return (picture.canConvert<QIcon>() && !picture.value<QIcon>().isNull()) ||
               (picture.canConvert<QPixmap>() && !picture.value<QPixmap>().isNull());
    });
}

bool rowsPaintedComplete(const QAbstractItemView &view, const QImage &image, QPoint origin)
{
    // A missing picture would leave the picture area blank, so that row could never count as
    // complete; this answer comes from the model alone.
    if (hasColumns(view) && !rowsHavePictures(view))
        return false;
    const QList<QRect> areas = areasToPaint(view);
    const qreal ratio = image.devicePixelRatio();
    const auto inDevicePixels = [&](const QRect &area) {
        // With a ratio of 2, the area (10,5) 20×8 becomes (20,10) 40×16 before it is moved by
        // `origin`.
        const QRect scaled((QPointF(area.topLeft()) * ratio).toPoint(),
                           (QSizeF(area.size()) * ratio).toSize());
        return scaled.translated(origin);
    };
    // An empty list gives false rather than the vacuous true of `all_of`.
    return !areas.isEmpty() && std::all_of(areas.cbegin(), areas.cend(), [&](const QRect &area) {
        return hasInk(image, inDevicePixels(area));
    });
}

} // namespace Window::Ui
