#include "ui/path_drop_area.h"

#include "core/file_drop.h"
#include "sidebar/outline_drops.h"

#include <QDragEnterEvent>
#include <QPainter>
#include <QWidget>

namespace Sidebar::Ui {

namespace {

bool allowsCopy(const QDropEvent &event)
{
    return Core::fileDropAction(event.possibleActions(), Core::FileDropUse::InPlace) ==
           Qt::CopyAction;
}

} // namespace

PathDropArea::PathDropArea(QWidget &widget, Handler handler)
    : m_widget(widget), m_handler(std::move(handler))
{
}

void PathDropArea::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

// Nothing moves: the places only remember where the items are, which the source hears
// as a copy. A source that allows no copy is refused, as one told of a move may delete
// its items.
void PathDropArea::enter(QDragEnterEvent *event)
{
    if (!m_handler || droppedPaths(event->mimeData()).isEmpty() || !allowsCopy(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setTargeted(true);
}

void PathDropArea::leave()
{
    setTargeted(false);
}

void PathDropArea::drop(QDropEvent *event)
{
    setTargeted(false);
    if (!m_handler || !allowsCopy(*event) || !m_handler(droppedPaths(event->mimeData()))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PathDropArea::paint()
{
    if (!m_targeted)
        return;
    QPainter painter(&m_widget);
    QColor accent = m_widget.palette().color(QPalette::Highlight);
    accent.setAlphaF(0.15f);
    painter.fillRect(m_widget.rect(), accent);
}

void PathDropArea::setTargeted(bool targeted)
{
    m_targeted = targeted;
    m_widget.update();
}

} // namespace Sidebar::Ui
