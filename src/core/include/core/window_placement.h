#pragma once

#include <QRect>
#include <QSize>

namespace Core {

// Where a window opened from another one goes (a sheet, a preview, the settings): centred
// on that window, then moved (and cut to size, when it is larger) so that it lies wholly
// inside the visible area of the screen. A pure function; the widgets apply its frame.
QRect centredWindowFrame(QSize size, const QRect &over, const QRect &visible);

} // namespace Core
