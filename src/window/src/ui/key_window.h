#pragma once

#include <QPointer>
#include <QWidget>

namespace Window::Ui {

// The main window that window-level commands act in: the active main window, or
// while the application is in the background the main window that was active last,
// so that a command from a desktop notification still lands in one window. Null when
// no main window was ever active.
QWidget *commandWindow();

// Starts following window activation; every main window calls it when it is made.
void trackCommandWindows();

// While alive, makes `window` the command window: a command chosen from a window's own
// menu bar acts in that window, also when no window manager has made it active.
class CommandWindowScope
{
public:
    explicit CommandWindowScope(QWidget *window);
    ~CommandWindowScope();
    CommandWindowScope(const CommandWindowScope &) = delete;
    CommandWindowScope &operator=(const CommandWindowScope &) = delete;

private:
    QPointer<QWidget> m_previous;
};

} // namespace Window::Ui
