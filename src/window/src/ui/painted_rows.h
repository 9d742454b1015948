#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QAbstractItemView;
class QImage;

namespace Window::Ui {

// Whether the area of the picture (in its device pixels, clipped to it) holds a pixel
// that stands out from the area's first pixel, its background: something was drawn
// there. An area that lies outside the picture holds nothing.
bool hasInk(const QImage &image, const QRect &area);

// What must be drawn for the view's rows to count as painted complete, in its
// viewport's coordinates: for every row wholly on screen, the cell of every shown column
// (all columns of a table or tree that are not hidden, the one column of other views),
// and in the first column of a table or tree, the picture at its left and the text
// after it, each on its own.
QList<QRect> areasToPaint(const QAbstractItemView &view);

// Whether the first column of every such row of a table or tree has a picture to show.
// Pixels cannot tell a picture from a name drawn in its place, so this is asked of the
// model.
bool rowsHavePictures(const QAbstractItemView &view);

// Whether each of those areas holds ink in `image`, a picture of what was painted in
// which the viewport's top left lies at `origin` (in the picture's device pixels), and
// the rows of a table or tree have their pictures. False when no row is on screen.
bool rowsPaintedComplete(const QAbstractItemView &view, const QImage &image, QPoint origin);

} // namespace Window::Ui
