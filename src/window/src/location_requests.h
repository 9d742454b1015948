#pragma once

#include "app/show_plan.h"
#include "platform/app_instance.h"

#include <QStringList>

#include <optional>

namespace Platform {
class FileSystem;
}

namespace Window {

namespace Ui {
class MainWindow;
}

// The locations other programs and later starts ask the running program to show, turned
// into tabs of a window (App::planShowing decides which).
App::ShowPlan planRequest(const Platform::ShowRequest &request, Platform::FileSystem &fileSystem);

// What the caller of the file-manager interface is told when nothing is shown; a later
// start's request is never refused (it said itself what it could not find).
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
