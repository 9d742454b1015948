#include "ui/drop_row_marker.h"

#include "core/file_drop.h"

#include <QDropEvent>
#include <QPainter>
#include <QWidget>

namespace Browser::Ui {

void DropRowMarker::setRow(int row)
{
    if (std::exchange(m_row, row) != row)
        m_viewport->update();
}

void DropRowMarker::paint(const QRect &rect) const
{
    QPainter painter(m_viewport);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_viewport->palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect), 4, 4);
}

Qt::DropAction folderDropAction(const QDropEvent &event)
{
    return Core::fileDropAction(event.possibleActions(), Core::FileDropUse::IntoFolder);
}

void answerFolderDrag(QDropEvent *event)
{
    const Qt::DropAction action = folderDropAction(*event);
    if (action == Qt::IgnoreAction)
        return event->ignore();
    event->setDropAction(action);
    event->accept();
}

void settleDrop(QDropEvent *event, bool taken, Qt::DropAction action)
{
    if (!taken || action == Qt::IgnoreAction) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

} // namespace Browser::Ui
