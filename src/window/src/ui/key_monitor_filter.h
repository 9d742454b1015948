#pragma once

#include "app/key_routing.h"

#include <QObject>

class QKeyEvent;

namespace Window::Ui {

// The application-wide monitor of the main windows' key presses and extra mouse
// buttons: it gives the file list its single-key commands (Space previews, Return
// renames, Right and Left expand and collapse) and turns the back and forward mouse
// buttons into Back and Forward, each posted with the window of the event. What is
// typed into a terminal or a text field, and every key with a modifier or with Caps
// Lock on (where the window's keyboard state tells), goes on to its normal handling;
// so do all keys of dialogs and other windows. Each window's services name its preview.
// Watches the whole application for as long as it lives; the composition root makes one
// (installKeyMonitor).
class KeyMonitorFilter : public QObject
{
    Q_OBJECT
public:
    KeyMonitorFilter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool routeShortcut(QWidget *receiver, QKeyEvent *event);
    bool handleKey(QWidget *receiver, QEvent *event);
    bool handleMouse(QWidget *receiver, QEvent *event);
};

// Marks a widget as a terminal view: the key monitor lets every key through while it
// has the focus, and the pane focus rule recognises it.
void markTerminalView(QWidget *widget);
bool isTerminalView(const QWidget *widget);
// Marks the browser of a tab: a focus inside it, outside its text fields, is the file
// list's.
void markFileList(QWidget *widget);
bool isFileList(const QWidget *widget);
// Where the keyboard focus of a window is, for the key routing and the commands that
// check it.
App::KeyFocus focusOfWindow(const QWidget *window);

} // namespace Window::Ui
