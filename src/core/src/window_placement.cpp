/*
 * Places a window frame inside the visible area, either centred over a given rectangle or cascaded
 * down and right from the front window. Both ways shrink the size to fit first, then push the
 * frame back inside.
 */
#include "core/window_placement.h"

#include <algorithm>

namespace Core {

namespace {

// About the height of a title bar: the window behind still shows its own.
constexpr int cascadeStep = 28;

// The clamp keeps the frame within the area. For example, with the area at left 0 and width 1000
// and a frame 300 wide at left 800, the upper bound is 999 - 300 + 1 = 700, so the frame moves to
// 700. Callers bound the size first, which keeps the upper bound at or above the lower one, as
// std::clamp requires.
QRect keptInside(QRect frame, const QRect &visible)
{
    frame.moveLeft(std::clamp(frame.left(), visible.left(), visible.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), visible.top(), visible.bottom() - frame.height() + 1));
    return frame;
}

} // namespace

QRect centredWindowFrame(QSize size, const QRect &over, const QRect &visible)
{
    QRect frame(QPoint(0, 0), size.boundedTo(visible.size()));
    frame.moveCenter(over.center());
    return keptInside(frame, visible);
}

QRect newWindowFrame(QSize size, const std::optional<QRect> &front, const QRect &visible)
{
    // With no front window, the new window is centred on the visible area itself.
    if (!front)
        return centredWindowFrame(size, visible, visible);
    QRect frame(front->topLeft() + QPoint(cascadeStep, cascadeStep),
                size.boundedTo(visible.size()));
    return keptInside(frame, visible);
}

} // namespace Core
