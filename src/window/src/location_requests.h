#pragma once

#include "app/show_plan.h"
#include "platform/app_instance.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

namespace Platform {
class FileSystem;
}

namespace Window {

class LocationChecks;

namespace Ui {
class MainWindow;
}

// Serves the requests to show locations: a second start hands its command line to the
// instance already running; the first instance shows its own command line's locations
// and, from then on, those of later starts and of other programs (the desktop's
// file-manager interface), each once the disk has said what is at them. Made and owned
// by the application, which decides when each step happens.
class LocationRequests : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // Asked what is at each location; it outlives every check (see LocationChecks).
        Platform::FileSystem &fileSystem;
        // The program's name on the desktop session; none: every start goes on alone.
        Platform::AppInstance *instance = nullptr;
        // The window that shows what was asked for.
        std::function<Ui::MainWindow &()> requestWindow;
        std::stop_token quitting;
    };

    explicit LocationRequests(Services services, QObject *parent = nullptr);

    // Hands the command line's locations to the program already running in this desktop
    // session, if one is. True when it took them: this start is then done.
    bool handOver(const QStringList &arguments);

    // Shows the command line's locations once the disk has answered, then serves the
    // requests of later starts and other programs, when this instance holds the name.
    void serve(const QStringList &arguments);

private:
    void showRequested(const Platform::ShowRequest &request, Platform::AppInstance::Reply reply);

    Services m_services;
    std::optional<Platform::AppInstance::Claim> m_claim;
    LocationChecks *m_checks = nullptr;
};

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
