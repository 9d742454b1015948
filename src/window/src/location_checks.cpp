#include "window/location_checks.h"

#include "browser/browser_services.h"
#include "platform/file_system.h"

#include <QHash>
#include <QTimer>

#include <utility>

namespace Window {

namespace {

App::ShowKind showKind(Platform::ShowRequest::Kind kind)
{
    switch (kind) {
    case Platform::ShowRequest::Kind::Open:
        return App::ShowKind::Open;
    case Platform::ShowRequest::Kind::ShowFolders:
        return App::ShowKind::Folders;
    case Platform::ShowRequest::Kind::ShowItems:
        return App::ShowKind::Items;
    case Platform::ShowRequest::Kind::ShowItemProperties:
        return App::ShowKind::ItemProperties;
    }
    return App::ShowKind::Open;
}

App::EntryKind entryKind(Platform::FileSystem &fileSystem, const QString &path)
{
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(path, Platform::Links::Follow);
    if (!status)
        return App::EntryKind::Missing;
    return status->isDirectory() ? App::EntryKind::Folder : App::EntryKind::Other;
}

} // namespace

// One request under way. Each location is asked on its own, on its device's threads, so
// that one on a mount that hangs holds up neither the others of the request nor those of
// other disks; the answers are added on the main thread as they come. Whichever plan is
// made first, the one from every answer or the one from the answers so far when the time
// is up, is handed over, once.
struct LocationChecks::Check
{
    App::ShowKind kind;
    QStringList uris;
    Planned planned;
    QHash<QString, App::EntryKind> answers;
    int unanswered = 0;

    void handOver(const App::ShowPlan &plan)
    {
        // Let go of what the caller gave at once: a thread stuck on a hung mount keeps
        // this record for as long as the mount hangs.
        if (const Planned take = std::exchange(planned, nullptr))
            take(plan);
    }
};

LocationChecks::LocationChecks(Platform::FileSystem &fileSystem, std::chrono::milliseconds limit,
                               std::stop_token quitting, QObject *parent, Core::Work &work)
    : QObject(parent), m_fileSystem(fileSystem), m_limit(limit), m_quitting(std::move(quitting)),
      m_work(work)
{
}

void LocationChecks::plan(const Platform::ShowRequest &request, Planned planned)
{
    auto check = std::make_shared<Check>();
    check->kind = showKind(request.kind);
    check->uris = request.uris;
    check->planned = std::move(planned);
    // Which locations the plan asks about, read off the main thread: a request may name
    // thousands.
    auto paths = std::make_shared<QStringList>();
    const bool started = m_work.run(
        Core::WorkShare::cpu(), this,
        [paths, kind = check->kind, uris = check->uris] {
            App::planShowing(kind, uris, [&paths](const QString &path) {
                paths->append(path);
                return App::EntryKind::NotReachable;
            });
        },
        [this, check, paths] { askEach(check, *paths); });
    if (!started)
        answered(check);
    QTimer::singleShot(m_limit, this, [this, check] {
        if (check->planned)
            planFromAnswersSoFar(check);
    });
}

void LocationChecks::askEach(const std::shared_ptr<Check> &check, const QStringList &paths)
{
    check->unanswered = int(paths.size());
    for (const QString &path : paths) {
        auto entry = std::make_shared<App::EntryKind>(App::EntryKind::NotReachable);
        const auto learnt = [this, check, path, entry] {
            check->answers.insert(path, *entry);
            if (--check->unanswered == 0)
                answered(check);
        };
        // A device whose queue is full (requests stuck behind a mount that hangs) answers
        // at once that the location is not reachable, so stuck requests do not pile up
        // and another disk's are still asked.
        if (!m_work.run(
                Core::WorkShare::disk(path), this,
                [entry, path, &fileSystem = m_fileSystem, quitting = m_quitting] {
                    if (!quitting.stop_requested())
                        *entry = entryKind(fileSystem, path);
                },
                learnt))
            learnt();
    }
    if (paths.isEmpty())
        answered(check);
}

void LocationChecks::answered(const std::shared_ptr<Check> &check)
{
    if (check->planned)
        planFromAnswersSoFar(check);
}

// Planning thousands of locations takes a while itself: it runs on a worker too, with
// what the disk answered until now, and every other location as not reachable.
void LocationChecks::planFromAnswersSoFar(const std::shared_ptr<Check> &check)
{
    QHash<QString, App::EntryKind> answers = check->answers;
    auto plan = std::make_shared<App::ShowPlan>();
    Browser::runOnWorker(
        this,
        [plan, kind = check->kind, uris = check->uris, answers = std::move(answers)] {
            *plan = App::planShowing(kind, uris, [&answers](const QString &path) {
                return answers.value(path, App::EntryKind::NotReachable);
            });
        },
        [plan, check] { check->handOver(*plan); });
}

} // namespace Window
