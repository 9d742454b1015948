#pragma once

class QString;
class QWidget;

namespace Tools {
struct CustomActionRefusal;
}

namespace Window::Ui {

// Tells, over `window` (or on its own when that is gone), why the custom action did not
// run: a file name that could run as code where its command parses text again, or a
// selection more than a command can be given at once. The error sound has played
// already; this says why.
void showCustomActionRefusal(QWidget *window, const QString &actionName,
                             const Tools::CustomActionRefusal &refusal);

} // namespace Window::Ui
