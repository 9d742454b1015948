#include "ui/drop_row_marker.h"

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

void settleDrop(QDropEvent *event, bool moved)
{
    if (!moved) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace Browser::Ui
