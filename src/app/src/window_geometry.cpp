/*
 * Sizes the window around a side terminal pane: it reads a stored pane width with a fallback, and
 * it grows or shrinks a window frame by that width plus one pixel, keeping a grown frame inside
 * the visible area.
 */
#include "app/window_geometry.h"

#include <algorithm>

namespace App {

int effectiveTerminalPaneWidth(const QVariant &stored)
{
    const QMetaType type = stored.metaType();
    const bool isNumber =
        type == QMetaType::fromType<double>() || type == QMetaType::fromType<int>() ||
        type == QMetaType::fromType<qlonglong>() || type == QMetaType::fromType<float>();
    if (!isNumber)
        return defaultTerminalPaneWidth;
    const double width = stored.toDouble();
    // Non-numeric and below-minimum values both give the default; a fractional width is truncated,
    // so 412.7 becomes 412.
    return width >= minimumTerminalPaneWidth ? int(width) : defaultTerminalPaneWidth;
}

QRect widenedWindowFrame(const QRect &frame, int width, const QRect &visible)
{
    if (width <= 0)
        return frame;
    QRect result = frame;
    result.setWidth(std::min(visible.width(), frame.width() + width + 1));
    const int visibleRight = visible.x() + visible.width();
    if (result.x() + result.width() > visibleRight)
        result.moveLeft(visibleRight - result.width());
    if (result.x() < visible.x())
        result.moveLeft(visible.x());
    return result;
}

QRect narrowedWindowFrame(const QRect &frame, int width)
{
    QRect result = frame;
    result.setWidth(std::max(frame.width() - width - 1, minimumNarrowedWindowWidth));
    return result;
}

} // namespace App
