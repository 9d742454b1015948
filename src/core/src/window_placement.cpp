#include "core/window_placement.h"

#include <algorithm>

namespace Core {

QRect centredWindowFrame(QSize size, const QRect &over, const QRect &visible)
{
    QRect frame(QPoint(0, 0), size.boundedTo(visible.size()));
    frame.moveCenter(over.center());
    frame.moveLeft(std::clamp(frame.left(), visible.left(), visible.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), visible.top(), visible.bottom() - frame.height() + 1));
    return frame;
}

} // namespace Core
