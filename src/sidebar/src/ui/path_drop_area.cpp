#include "ui/path_drop_area.h"

#include "sidebar/outline_drops.h"

#include <QDragEnterEvent>
#include <QPainter>
#include <QWidget>

namespace Sidebar::Ui {

PathDropArea::PathDropArea(QWidget &widget, Handler handler, Core::FileDropPlanner::Plan plan,
                           Core::FileDropPlanner::Runner run)
    : m_widget(widget), m_handler(std::move(handler)), m_planner(std::move(plan), std::move(run))
{
}

void PathDropArea::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

Core::FileDropPlanner::Plan PathDropArea::everyFile()
{
    return [](const Core::DraggedFiles &files, const QString &, Qt::DropActions allowed,
              std::stop_token) -> Core::FolderDrop {
        if (!files.areFiles() ||
            Core::fileDropAction(allowed, Core::FileDropUse::InPlace) == Qt::IgnoreAction)
            return {};
        return {files.paths, Qt::CopyAction, Qt::CopyAction};
    };
}

Core::FileDropPlanner::Plan PathDropArea::foldersAmongThem()
{
    // Only the registration (the target "") is asked for here.
    return outlineDropPlan([](const Core::DraggedFiles &, const QString &, Qt::DropActions,
                              std::stop_token) { return Core::FolderDrop{}; });
}

// Nothing moves: the places only remember where the items are, which the source hears
// as a copy. A source that allows no copy is refused, as one told of a move may delete
// its items.
void PathDropArea::enter(QDragEnterEvent *event)
{
    m_planner.enter(event->mimeData());
    if (!m_handler || !m_planner.mayTake()) {
        event->ignore();
        return;
    }
    move(event);
}

// While the answer is being worked out the drag is taken for now as a copy; a drop then
// is refused.
void PathDropArea::move(QDragMoveEvent *event)
{
    const Core::FolderDrop *answer = m_planner.answerForHover(QString(), event->possibleActions());
    const bool copies = event->possibleActions().testFlag(Qt::CopyAction);
    if (answer ? answer->isRefused() : !copies) {
        setTargeted(false);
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
    m_planner.leave();
}

void PathDropArea::drop(QDropEvent *event)
{
    setTargeted(false);
    const Core::FolderDrop *answer =
        m_handler ? m_planner.answerForDrop(QString(), event->possibleActions()) : nullptr;
    const bool taken = answer && !answer->isRefused() && m_handler(answer->carried);
    m_planner.leave();
    if (!taken) {
        event->setDropAction(Qt::IgnoreAction);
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
    if (std::exchange(m_targeted, targeted) != targeted)
        m_widget.update();
}

} // namespace Sidebar::Ui
