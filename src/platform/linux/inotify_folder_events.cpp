/*
 * Watches folders through one inotify queue per object and reports their changes as lists of
 * `FolderChange`. `watchAdder` makes the queue and its socket notifier on first use. It hands out
 * a function that holds a share of the queue, so that function can add watches on another thread.
 * When the queue becomes readable, `readEvents` drains it, maps each event to a kind and emits
 * `changed` once with the whole batch.
 */
#include "platform/folder_events.h"
#include "platform/path_codec.h"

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

// The tests run in order and the first match wins, so a mask carrying both IN_Q_OVERFLOW and
// another bit is EventsLost; masks matching none are dropped.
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

// The kernel queue, shared with the adders still running: a watch added on a thread that
// outlives the object must not reach a descriptor number used again for something else.
struct InotifyFolderEvents::Queue
{
    explicit Queue(int descriptor) : fd(descriptor) {}
    // The last holder of the queue, this object or an adder, closes the descriptor; copying is
    // forbidden so it is closed only once.
    ~Queue() { ::close(fd); }
    Queue(const Queue &) = delete;
    Queue &operator=(const Queue &) = delete;

    const int fd;
};

InotifyFolderEvents::InotifyFolderEvents(QObject *parent) : FolderEvents(parent) {}

InotifyFolderEvents::~InotifyFolderEvents()
{
    // The notifier is dropped before any member, so it no longer watches the descriptor when this
    // object's share of the queue is released.
    m_notifier.reset();
}

FolderEvents::WatchAdder InotifyFolderEvents::watchAdder()
{
    if (!m_queue) {
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The returned adder reports the failed call's errno on every use, and m_queue stays
        // empty, so the next call tries again.
        if (fd < 0)
            return [error = errno](const QString &) { return Added{-1, error}; };
        m_queue = std::make_shared<Queue>(fd);
        m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this,
                &InotifyFolderEvents::readEvents);
    }
    // The adder keeps its own share of the queue, so the descriptor stays open while any adder
    // lives.
    return [queue = m_queue](const QString &folder) {
        const int watch =
            ::inotify_add_watch(queue->fd, PathCodec::encode(folder).constData(), watchedEvents);
        if (watch < 0)
            return Added{-1, errno};
        return Added{watch, 0};
    };
}

void InotifyFolderEvents::removeWatch(int watch)
{
    // Before any queue exists there is no watch to remove.
    if (m_queue)
        ::inotify_rm_watch(m_queue->fd, watch);
}

void InotifyFolderEvents::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    QList<FolderChange> changes;
    for (;;) {
        // The queue is non-blocking, so the loop ends once read gives -1 (EAGAIN) after the last
        // event.
        const ssize_t got = ::read(m_queue->fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the fixed header followed by `len` bytes of name.
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto kind = kindOf(event->mask);
            if (!kind)
                continue;
            // An overflow belongs to no watch, so it carries -1.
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
