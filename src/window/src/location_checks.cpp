#include "window/location_checks.h"

#include "browser/browser_services.h"
#include "core/background_pool.h"
#include "platform/file_system.h"

#include <QFutureWatcher>
#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace Window {

namespace {

// Checks under way at once, most of them stuck on a mount that hangs: past this, a
// request is answered from no answers at once rather than queued behind them.
constexpr int checksUnderWayLimit = 64;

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

// One request under way. The thread that asks the disk adds each answer as it comes;
// whichever plan reaches the main thread first, the one from every answer or the one
// from the answers so far when the time is up, is handed over, once.
struct LocationChecks::Check
{
    App::ShowKind kind;
    QStringList uris;
    Planned planned;
    QMutex mutex;
    QHash<QString, App::EntryKind> answers;

    void handOver(const App::ShowPlan &plan)
    {
        // Let go of what the caller gave at once: a thread stuck on a hung mount keeps
        // this record for as long as the mount hangs.
        if (const Planned take = std::exchange(planned, nullptr))
            take(plan);
    }
};

LocationChecks::LocationChecks(Platform::FileSystem &fileSystem, std::chrono::milliseconds limit,
                               std::stop_token quitting, QObject *parent)
    : QObject(parent), m_fileSystem(fileSystem), m_limit(limit), m_quitting(std::move(quitting))
{
}

std::function<void(QObject *, std::function<void()>, std::function<void()>)>
LocationChecks::diskQuestions()
{
    return [](QObject *context, std::function<void()> work, std::function<void()> done) {
        Core::runInPool(pool(), context, std::move(work), std::move(done));
    };
}

QThreadPool &LocationChecks::pool()
{
    return Core::diskQuestionPool();
}

void LocationChecks::plan(const Platform::ShowRequest &request, Planned planned)
{
    auto check = std::make_shared<Check>();
    check->kind = showKind(request.kind);
    check->uris = request.uris;
    check->planned = std::move(planned);
    if (m_underWay >= checksUnderWayLimit) {
        planFromAnswersSoFar(check);
        return;
    }
    ++m_underWay;
    auto *watcher = new QFutureWatcher<App::ShowPlan>(this);
    connect(watcher, &QFutureWatcher<App::ShowPlan>::finished, this, [this, watcher, check] {
        --m_underWay;
        watcher->deleteLater();
        check->handOver(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&pool(), [check, &fileSystem = m_fileSystem,
                                                   quitting = m_quitting] {
        return App::planShowing(check->kind, check->uris, [&](const QString &path) {
            const App::EntryKind entry = quitting.stop_requested() ? App::EntryKind::NotReachable
                                                                   : entryKind(fileSystem, path);
            const QMutexLocker lock(&check->mutex);
            check->answers.insert(path, entry);
            return entry;
        });
    }));
    QTimer::singleShot(m_limit, this, [this, check] {
        if (check->planned)
            planFromAnswersSoFar(check);
    });
}

// Planning thousands of locations takes a while itself: it runs on a worker too, with
// what the disk answered until now, and every other location as not reachable.
void LocationChecks::planFromAnswersSoFar(const std::shared_ptr<Check> &check)
{
    QHash<QString, App::EntryKind> answers;
    {
        const QMutexLocker lock(&check->mutex);
        answers = check->answers;
    }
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
