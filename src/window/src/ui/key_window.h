#pragma once

class QWidget;

namespace Window::Ui {

// The main window that window-level commands act in: the active main window, or
// while the application is in the background the main window that was active last,
// so that a command from a desktop notification still lands in one window. Null when
// no main window was ever active.
QWidget *commandWindow();

// Starts following window activation; every main window calls it when it is made.
void trackCommandWindows();

} // namespace Window::Ui
