#pragma once

class QString;
class QWidget;

namespace Window::Ui {

// Tells, over `window` (or on its own when that is gone), that the custom action did
// not run because the selection is more than a command can be given at once. The error
// sound has played already; this says why.
void showTooManyPathsAlert(QWidget *window, const QString &actionName);

} // namespace Window::Ui
