#include "ui/file_drag_session.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace Browser::Ui {

FileDragSession &FileDragSession::instance()
{
    static auto *session = new FileDragSession(qApp);
    return *session;
}

void FileDragSession::runModally(QDrag &drag)
{
    drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

bool FileDragSession::start(std::unique_ptr<QMimeData> data, const QPixmap &picture, QPoint hotSpot,
                            const Runner &runner)
{
    Q_ASSERT(data);
    if (isBusy())
        return false;
    m_pending = std::make_unique<Pending>(Pending{std::move(data), picture, hotSpot, runner});
    qApp->installEventFilter(this);
    QMetaObject::invokeMethod(this, &FileDragSession::run, Qt::QueuedConnection);
    return true;
}

bool FileDragSession::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pending && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        qApp->removeEventFilter(this);
        m_pending.reset();
    }
    return QObject::eventFilter(watched, event);
}

void FileDragSession::run()
{
    if (!m_pending)
        return;
    qApp->removeEventFilter(this);
    const std::unique_ptr<Pending> pending = std::move(m_pending);
    auto *drag = new QDrag(this);
    drag->setMimeData(pending->data.release());
    if (!pending->picture.isNull()) {
        drag->setPixmap(pending->picture);
        drag->setHotSpot(pending->hotSpot);
    }
    m_running = true;
    pending->runner(*drag);
    m_running = false;
    // The drag is not deleted here: the program the files were dropped on asks for them
    // only after the drag has ended on our side, and Qt deletes the drag itself once
    // that program has them (or has given up on them).
}

} // namespace Browser::Ui
