#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The window's symbols ("chevron.backward", "eye", "eject.fill", ...) come from the one
// bundled set of SVG drawings in resources/icons/symbols, tinted in one colour. They
// are drawn at the size and device pixel ratio they are shown at, so that they stay
// sharp on high-density screens. An unknown name gives an empty icon or pixmap.
namespace Window::Ui {

// The symbol fitted into `size` points with its proportions kept, drawn into a pixmap of
// size × devicePixelRatio pixels that carries that ratio.
QPixmap symbolPixmap(const QString &name, const QColor &color, QSize size,
                     qreal devicePixelRatio = 1.0);

// An icon that draws the symbol afresh for every size and ratio asked of it; dimmed
// when disabled.
QIcon symbolIcon(const QString &name, const QColor &color);

} // namespace Window::Ui
