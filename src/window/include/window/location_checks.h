#pragma once

#include "app/show_plan.h"
#include "core/work.h"
#include "platform/app_instance.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <stop_token>

namespace Platform {
class FileSystem;
}

namespace Window {

// How long a request to show locations waits for the disk to say what is at them. A
// local disk answers in microseconds and a network share in milliseconds; a mount that
// hangs never answers, and what lies on it is reported as not reachable after this.
inline constexpr std::chrono::milliseconds locationCheckLimit = std::chrono::seconds(2);

// Plans the requests to show locations (App::planShowing) with the disk asked off the
// main thread, so that a mount that does not answer holds up neither the window nor the
// requests after it. Each location is asked on its own through `Core::Work`, on the
// threads of its device: a status call stuck on such a mount keeps a thread of that
// device alone, and the other locations of the request and of other disks are answered.
// Each plan is handed over on the main thread once every location has answered, at the
// latest when the time limit is up; a location whose status has not come by then counts
// as not reachable. Owned by the application.
class LocationChecks : public QObject
{
    Q_OBJECT
public:
    using Planned = std::function<void(const App::ShowPlan &)>;

    // `fileSystem` must outlive every check, also one stuck on a mount that hangs: the
    // application ends the process without waiting for such a check.
    LocationChecks(Platform::FileSystem &fileSystem, std::chrono::milliseconds limit,
                   std::stop_token quitting, QObject *parent = nullptr,
                   Core::Work &work = Core::Work::shared());

    // Plans `request`; `planned` runs once, on the main thread, unless this object goes
    // first. A location whose device has too much work waiting (checks stuck on a hung
    // mount, say) is not reachable at once.
    void plan(const Platform::ShowRequest &request, Planned planned);

private:
    struct Check;
    void askEach(const std::shared_ptr<Check> &check, const QStringList &paths);
    void answered(const std::shared_ptr<Check> &check);
    void planFromAnswersSoFar(const std::shared_ptr<Check> &check);

    Platform::FileSystem &m_fileSystem;
    std::chrono::milliseconds m_limit;
    std::stop_token m_quitting;
    Core::Work &m_work;
};

} // namespace Window
