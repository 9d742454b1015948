#include "key_window.h"

#include "window/main_window.h"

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
    static QPointer<ActivationFollower> instance;
    if (!instance && QCoreApplication::instance()) {
        instance = new ActivationFollower(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

// The window whose menu command is being carried out, if any.
QPointer<QWidget> &chosenWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void trackCommandWindows()
{
    follower();
}

QWidget *commandWindow()
{
    if (QWidget *chosen = chosenWindow())
        return chosen;
    QWidget *active = QApplication::activeWindow();
    if (qobject_cast<MainWindow *>(active))
        return active;
    ActivationFollower *tracking = follower();
    return tracking ? tracking->lastActive.data() : nullptr;
}

CommandWindowScope::CommandWindowScope(QWidget *window) : m_previous(chosenWindow())
{
    chosenWindow() = window;
}

CommandWindowScope::~CommandWindowScope()
{
    chosenWindow() = m_previous;
}

} // namespace Window::Ui
