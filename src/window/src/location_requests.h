#pragma once

#include "app/show_plan.h"
#include "platform/app_instance.h"

#include <QStringList>

#include <optional>

namespace Window {

namespace Ui {
class MainWindow;
}

// What the caller of the file-manager interface is told when nothing is shown; a later
// start's request is never refused (it is told what could not be shown, to print it).
std::optional<Platform::ShowRefusal> refusalOf(const Platform::ShowRequest &request,
                                               const App::ShowPlan &plan);

// Writes what the command line named but cannot be shown (App::unshownLines) to the
// standard error.
void reportUnshown(const QStringList &lines);

// Shows the plan's folders in tabs of the window (the tabs that show them already, or new
// ones after its active tab), says in the last one's status bar what was not shown, and
// brings the window forward.
void showInWindow(Ui::MainWindow &window, const App::ShowPlan &plan);

} // namespace Window
