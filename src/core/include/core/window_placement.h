#pragma once

#include <QRect>
#include <QSize>

#include <optional>

namespace Core {

// Where a window opened from another one goes (a sheet, a preview, the settings): centred
// on that window, then moved (and cut to size, when it is larger) so that it lies wholly
// inside the visible area of the screen. A pure function; the widgets apply its frame.
QRect centredWindowFrame(QSize size, const QRect &over, const QRect &visible);

// Where a new main window without a saved frame goes: a step below and to the right of
// the front window, so that both title bars show (centred in the visible area when no
// window is open), then moved and cut to size like centredWindowFrame, so that it never
// opens partly below the screen's edge or under a panel.
QRect newWindowFrame(QSize size, const std::optional<QRect> &front, const QRect &visible);

} // namespace Core
