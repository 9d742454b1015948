#pragma once

#include <QMimeData>
#include <QObject>
#include <QPixmap>
#include <QPoint>

#include <functional>
#include <memory>

class QDrag;

namespace Browser::Ui {

// Runs the drags of files out of the browser's views, one at a time for the whole
// application, as the platform allows only one. Qt runs a drag in a loop of its own;
// while it runs, resting on another tab replaces the browser the drag came from. So the
// drag is owned here, never by that browser's view, and starts on the next turn of the
// event loop, outside the view's own event handling: nothing of the view is still at
// work when the view goes. A drag whose button came up before it could start is
// dropped, since the platform would wait for a release that has already happened.
// Once run, the drag and its data belong to Qt, which keeps them until the drop's
// target has read the files. One instance lives as long as the application.
class FileDragSession : public QObject
{
    Q_OBJECT
public:
    // Runs a prepared drag; the application's runs it modally (QDrag::exec).
    using Runner = std::function<void(QDrag &)>;

    static FileDragSession &instance();
    static void runModally(QDrag &drag);

    // Whether a drag waits to start or runs; no other starts meanwhile.
    bool isBusy() const { return m_pending || m_running; }
    // Queues a drag of `data` (which must hold something) shown as `picture`; false when
    // another is busy.
    bool start(std::unique_ptr<QMimeData> data, const QPixmap &picture, QPoint hotSpot,
               const Runner &runner = runModally);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    void run();

    struct Pending
    {
        std::unique_ptr<QMimeData> data;
        QPixmap picture;
        QPoint hotSpot;
        Runner runner;
    };
    std::unique_ptr<Pending> m_pending;
    bool m_running = false;
};

} // namespace Browser::Ui
