/*
 * Finds the main window in front. When the active window is not a main window, it falls back to
 * the last main window that received WindowActivate, as recorded by one application-wide event
 * filter.
 */
#include "key_window.h"

#include "window/ui/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace Window::Ui {
namespace {

// Remembers the main window that was activated last.
class ActivationFollower : public QObject
{
public:
    explicit ActivationFollower(QObject *parent) : QObject(parent) {}

    QPointer<QWidget> lastActive;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && qobject_cast<MainWindow *>(watched))
            lastActive = static_cast<QWidget *>(watched);
        return false;
    }
};

ActivationFollower *follower()
{
    // The QPointer clears itself when its parent, the application, destroys the follower. Until an
    // application exists, this returns null and no activation is recorded.
    static QPointer<ActivationFollower> instance;
    if (!instance && QCoreApplication::instance()) {
        instance = new ActivationFollower(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

} // namespace

void trackFrontWindow()
{
    follower();
}

QWidget *frontWindow()
{
    QWidget *active = QApplication::activeWindow();
    if (qobject_cast<MainWindow *>(active))
        return active;
    ActivationFollower *tracking = follower();
    return tracking ? tracking->lastActive.data() : nullptr;
}

} // namespace Window::Ui
