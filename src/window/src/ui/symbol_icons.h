#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The window's symbols, drawn here as simple line art so that they look the same on
// every desktop, icon theme or none: "chevron.backward", "chevron.forward",
// "chevron.up", "square.grid.2x2", "list.bullet", "rectangle.split.3x1",
// "square.on.square", "eye", "arrow.up.forward.app", "eject.fill", "internaldrive",
// "externaldrive", "network", "chevron.down", "chevron.right". An unknown name gives an
// empty icon.
namespace Window::Ui {

QIcon symbolIcon(const QString &name, const QColor &color, int size = 16);

} // namespace Window::Ui
