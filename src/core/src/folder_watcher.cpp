#include "core/folder_watcher.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"

#include <algorithm>

namespace Core {

WatchBurst::TimePoint WatchBurst::eventArrived(TimePoint now)
{
    std::chrono::steady_clock::duration delay = quietTime;
    if (m_firstEventAt) {
        const auto elapsed = now - *m_firstEventAt;
        delay =
            elapsed < longestWait
                ? std::min<std::chrono::steady_clock::duration>(longestWait - elapsed, quietTime)
                : std::chrono::steady_clock::duration::zero();
    } else {
        m_firstEventAt = now;
    }
    return now + delay;
}

DirectoryWatcher::DirectoryWatcher(FolderWatchHub &hub, QObject *parent)
    : DirectoryWatcher(
          hub, NotificationCenter::defaultCenter(), [] { return std::chrono::steady_clock::now(); },
          parent)
{
}

DirectoryWatcher::DirectoryWatcher(FolderWatchHub &hub, NotificationCenter &center, Clock clock,
                                   QObject *parent)
    : QObject(parent), m_hub(hub), m_center(center), m_clock(std::move(clock))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DirectoryWatcher::report);
}

DirectoryWatcher::~DirectoryWatcher()
{
    stop();
}

Result<void> DirectoryWatcher::watch(const QString &folder)
{
    const QString path = UrlPath::standardized(folder);
    stop();
    Result<FolderWatchHub::Subscription> subscription =
        m_hub.subscribe(path, [this](FolderWatchHub::Event event) { eventArrived(event); });
    if (!subscription)
        return Unexpected{subscription.error()};
    m_subscription = *subscription;
    m_path = path;
    return {};
}

void DirectoryWatcher::stop()
{
    m_timer.stop();
    m_burst.reported();
    m_path.clear();
    if (m_subscription)
        m_hub.unsubscribe(*m_subscription);
    m_subscription.reset();
}

void DirectoryWatcher::eventArrived(FolderWatchHub::Event event)
{
    // The end of a watch is a change too: the owner learns that the folder is gone,
    // even when the kernel said nothing else about it.
    if (event == FolderWatchHub::Event::Ended)
        m_subscription.reset();
    if (m_path.isEmpty())
        return;
    const WatchBurst::TimePoint now = m_clock();
    const auto delay = m_burst.eventArrived(now) - now;
    m_timer.start(
        int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(delay).count())));
}

void DirectoryWatcher::report()
{
    m_burst.reported();
    const QString path = m_path;
    m_center.post(Names::tessalineWatchedFolderChanged, path);
    Q_EMIT folderChanged(path);
}

} // namespace Core
