#include "ui/drop_row_marker.h"

#include "browser/file_browser_view.h"
#include "core/file_drop_planner.h"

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

namespace {

// Ctrl held over a drop copies, as in the file managers of the Linux desktop, where the
// source allows a copy; otherwise the drop moves what it may.
Qt::DropActions offeredActions(const QDropEvent &event)
{
    const Qt::DropActions possible = event.possibleActions();
    if (event.modifiers().testFlag(Qt::ControlModifier) && possible.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    return possible;
}

} // namespace

bool enterFolderDrag(FileBrowserView &view, QDragEnterEvent *event)
{
    view.drops().enter(event->mimeData());
    if (view.drops().mayTake())
        return true;
    event->ignore();
    return false;
}

void keepFolderDrag(QDragEnterEvent *event)
{
    if (event->isAccepted())
        return;
    const Qt::DropAction action =
        Core::fileDropAction(offeredActions(*event), Core::FileDropUse::IntoFolder);
    if (action == Qt::IgnoreAction)
        return;
    event->setDropAction(action);
    event->accept();
}

bool answerFolderDrag(FileBrowserView &view, QDropEvent *event,
                      const std::optional<QString> &folder)
{
    const Core::FolderDrop *answer =
        folder ? view.drops().answerForHover(*folder, offeredActions(*event)) : nullptr;
    const Qt::DropAction action =
        answer   ? answer->reported
        : folder ? Core::fileDropAction(offeredActions(*event), Core::FileDropUse::IntoFolder)
                 : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

void dropIntoFolder(FileBrowserView &view, QDropEvent *event, const std::optional<QString> &folder)
{
    const Qt::DropActions offered = offeredActions(*event);
    const Core::FolderDrop *answer =
        folder ? view.drops().answerForDrop(*folder, offered) : nullptr;
    Qt::DropAction action = Qt::IgnoreAction;
    if (answer && !answer->isRefused()) {
        view.carryOutDrop(*answer, *folder);
        action = answer->reported;
    } else if (!answer && folder) {
        // The answer is late: the drop is taken now and carried out as answered once the
        // answer is in. The planner, whose work calls back, lives no longer than the view.
        action = view.drops().lateDropAction(*folder, offered);
        if (action == Qt::IgnoreAction)
            view.refuseLateDrop();
        else
            view.drops().whenAnswered(*folder, offered,
                                      [&view, target = *folder](const Core::FolderDrop &drop) {
                                          view.carryOutLateDrop(drop, target);
                                      });
    }
    event->setDropAction(action);
    if (action == Qt::IgnoreAction)
        event->ignore();
    else
        event->accept();
    view.drops().leave();
}

} // namespace Browser::Ui
