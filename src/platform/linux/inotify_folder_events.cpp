#include "platform/folder_events.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

namespace Platform {
namespace {

// Entries of the folder (not their contents), and the folder itself going away.
constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

std::optional<FolderChange::Kind> kindOf(uint32_t mask)
{
    if (mask & IN_Q_OVERFLOW)
        return FolderChange::Kind::EventsLost;
    if (mask & IN_IGNORED)
        return FolderChange::Kind::WatchEnded;
    if (mask & (IN_DELETE_SELF | IN_UNMOUNT))
        return FolderChange::Kind::FolderRemoved;
    if (mask & IN_MOVE_SELF)
        return FolderChange::Kind::FolderMoved;
    if (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
        return FolderChange::Kind::Entries;
    return std::nullopt;
}

} // namespace

InotifyFolderEvents::InotifyFolderEvents(QObject *parent) : FolderEvents(parent) {}

InotifyFolderEvents::~InotifyFolderEvents()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderEvents::Added InotifyFolderEvents::addWatch(const QString &folder)
{
    if (m_fd < 0) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            return {-1, errno};
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this,
                &InotifyFolderEvents::readEvents);
    }
    const int watch =
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), watchedEvents);
    if (watch < 0)
        return {-1, errno};
    return {watch, 0};
}

void InotifyFolderEvents::removeWatch(int watch)
{
    if (m_fd >= 0)
        ::inotify_rm_watch(m_fd, watch);
}

void InotifyFolderEvents::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    QList<FolderChange> changes;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto kind = kindOf(event->mask);
            if (!kind)
                continue;
            const FolderChange change{*kind == FolderChange::Kind::EventsLost ? -1 : event->wd,
                                      *kind};
            // A burst of entries is one change as far as a watcher is concerned.
            if (changes.isEmpty() || changes.constLast() != change)
                changes.append(change);
        }
    }
    if (!changes.isEmpty())
        Q_EMIT changed(changes);
}

} // namespace Platform
