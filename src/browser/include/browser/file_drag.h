#pragma once

#include <QList>
#include <QMimeData>
#include <QPointF>
#include <QUrl>

#include <memory>

namespace Browser {

// How far, in pixels, the pointer must move with the button held before a press on a
// row becomes a drag of its files; a shorter move is an ordinary click.
inline constexpr qreal fileDragDistance = 4.0;

inline bool fileDragStarts(QPointF pressedAt, QPointF now)
{
    const QPointF moved = now - pressedAt;
    return moved.x() * moved.x() + moved.y() * moved.y() >= fileDragDistance * fileDragDistance;
}

// What a drag of files out of the browser carries: their file URLs, in order. Anything
// that is no local file is left out; with nothing left there is nothing to drag.
std::unique_ptr<QMimeData> fileDragData(const QList<QUrl> &urls);

} // namespace Browser
