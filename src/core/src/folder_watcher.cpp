#include "core/folder_watcher.h"

#include "core/logging.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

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

DirectoryWatcher::DirectoryWatcher(QObject *parent)
    : DirectoryWatcher(
          NotificationCenter::defaultCenter(), [] { return std::chrono::steady_clock::now(); },
          parent)
{
}

DirectoryWatcher::DirectoryWatcher(NotificationCenter &center, Clock clock, QObject *parent)
    : QObject(parent), m_center(center), m_clock(std::move(clock))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DirectoryWatcher::report);
}

DirectoryWatcher::~DirectoryWatcher()
{
    stop();
}

void DirectoryWatcher::watch(const QString &folder)
{
    const QString path = UrlPath::standardized(folder);
    stop();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        qCInfo(lcWatcher) << "no inotify descriptor, errno" << errno;
        return;
    }
    // Entries of the folder (not their contents), and the folder itself going away.
    const uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF |
                            IN_DELETE_SELF | IN_ONLYDIR;
    const int watch = ::inotify_add_watch(fd, QFile::encodeName(path).constData(), events);
    if (watch < 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_watch = watch;
    m_path = path;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DirectoryWatcher::readEvents);
}

void DirectoryWatcher::stop()
{
    m_timer.stop();
    m_burst.reported();
    m_path.clear();
    m_notifier.reset();
    if (m_fd >= 0) {
        ::inotify_rm_watch(m_fd, m_watch);
        ::close(m_fd);
    }
    m_fd = -1;
    m_watch = -1;
}

void DirectoryWatcher::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // The kernel's note that a watch is gone follows the event that removed it.
            if (!(event->mask & IN_IGNORED))
                changed = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (!changed || m_path.isEmpty())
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
