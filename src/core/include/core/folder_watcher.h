#pragma once

#include "core/folder_watch_hub.h"
#include "core/result.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace Platform {
class FileSystem;
}

namespace Core {

class NotificationCenter;

// When to report a burst of changes: 0.2 s after the last event, but never later than
// 0.6 s after the burst's first event, so a folder that keeps changing is still
// reported about every 0.6 s. A pure state machine; the caller supplies the time.
class WatchBurst
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr std::chrono::milliseconds quietTime{200};
    static constexpr std::chrono::milliseconds longestWait{600};

    // An event arrived at `now`; returns when the burst's report is due.
    TimePoint eventArrived(TimePoint now);
    // The report was made: the next event begins a new burst.
    void reported() { m_firstEventAt.reset(); }
    bool inBurst() const { return m_firstEventAt.has_value(); }

private:
    std::optional<TimePoint> m_firstEventAt;
};

// Tells the application when the entries of one folder change on disk, whoever
// changed them: an entry added, removed or renamed, or the folder itself renamed or
// removed. Reports fold bursts with WatchBurst and post tessalineWatchedFolderChanged
// with the folder's standardized path. Each browser view owns one and points it at
// the folder it shows; all watchers share the process's one event queue through a
// FolderWatchHub.
//
// A folder that was renamed or moved is still watched, and its changes are still
// reported under the old path, until the owner watches another folder or stops. When
// it was given the file system, a watcher whose folder got another name in the same
// parent folder finds it there again (the same entry on the same device) and, before
// its report, posts tessalineItemsMoved with the move, so that what shows the folder
// can follow it. That search asks the disk, so it runs off the main thread (Core::Work,
// on the threads of the folder's disk) and the report follows its answer. A folder that
// was removed is reported once more; its watch then ends and the watcher stops watching
// on its own.
class DirectoryWatcher : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<WatchBurst::TimePoint()>;

    // The file system is read on the disk's threads, by work that may outlive the
    // watcher: it must outlive every work of Core::Work::shared() (the application frees
    // its own only once none is left running).
    DirectoryWatcher(FolderWatchHub &hub, NotificationCenter &center, Clock clock,
                     Platform::FileSystem *fileSystem = nullptr, QObject *parent = nullptr);
    ~DirectoryWatcher() override;

    // Watches the folder, replacing what was watched before (its pending report is
    // dropped). The watch and the folder's identity are asked of the folder's disk off
    // the main thread; a folder that cannot be watched then leaves the watcher idle and
    // says why with watchRefused (the errno; ENOSPC means the system's watch limit is
    // reached). A disk with too much work waiting gets the watch once it answers, and a
    // change is told then. Never fails at once.
    Result<void> watch(const QString &folder);
    void stop();

    // What a report posts besides folderChanged: by default the change itself
    // (tessalineWatchedFolderChanged, which reloads every view of the folder) and a move
    // found; a watcher that only keeps an eye on whether its folder is still there
    // posts the move alone.
    enum class Announcements
    {
        ChangesAndMoves,
        MovesOnly
    };
    void setAnnouncements(Announcements announcements) { m_announcements = announcements; }

    QString watchedPath() const { return m_path; }
    // Watching, or waiting for the folder's disk to add the watch.
    bool isWatching() const { return m_subscription.has_value(); }
    // The watch is in and the folder's identity known: changes from now on are reported.
    bool hasWatchStarted() const
    {
        return m_subscription && m_hub.isWatching(*m_subscription) && !m_readingIdentity;
    }
    bool hasPendingReport() const { return m_timer.isActive() || m_searching; }

Q_SIGNALS:
    void folderChanged(const QString &path);
    // The watch asked for last is in and the folder's identity known (hasWatchStarted).
    void watchStarted();
    void watchRefused(int error);

private:
    void eventArrived(FolderWatchHub::Event event);
    void report();
    void announce(const QString &path, const std::optional<QString> &renamed);

    FolderWatchHub &m_hub;
    NotificationCenter &m_center;
    Clock m_clock;
    WatchBurst m_burst;
    QTimer m_timer;
    QString m_path;
    Platform::FileSystem *m_fileSystem = nullptr;
    Announcements m_announcements = Announcements::ChangesAndMoves;
    // The watched folder's device and entry number when watching began.
    std::optional<std::pair<quint64, quint64>> m_identity;
    std::optional<FolderWatchHub::Subscription> m_subscription;
    // A search for the renamed folder is under way; its answer counts only while the
    // watch it was made for lasts.
    bool m_searching = false;
    bool m_readingIdentity = false;
    quint64 m_watchNumber = 0;
};

} // namespace Core
