#pragma once

#include <QWidget>

namespace Window::Ui {

// The main window in front: the active main window, or while the application is in
// the background the main window that was active last. What comes from outside every
// window (a click on a desktop notification, a quit asked by the desktop) is posted in
// it or shown over it; commands given in a window carry that window instead. Null when
// no main window was ever active.
QWidget *frontWindow();

// Starts following window activation; every main window calls it when it is made.
void trackFrontWindow();

} // namespace Window::Ui
