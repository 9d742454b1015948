#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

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
// removed (its events then keep coming under the old path). Reports fold bursts with
// WatchBurst and post tessalineWatchedFolderChanged with the folder's standardized
// path. Each browser view owns one and points it at the folder it shows.
//
// Every watch() opens one inotify descriptor and closes the previous one; stop()
// removes the watch and closes its descriptor at once.
class DirectoryWatcher : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<WatchBurst::TimePoint()>;

    explicit DirectoryWatcher(QObject *parent = nullptr);
    DirectoryWatcher(NotificationCenter &center, Clock clock, QObject *parent = nullptr);
    ~DirectoryWatcher() override;

    // Watches the folder, replacing what was watched before (its pending report is
    // dropped). A folder that cannot be watched leaves the watcher idle, silently.
    void watch(const QString &folder);
    void stop();

    QString watchedPath() const { return m_path; }
    bool isWatching() const { return m_fd >= 0; }
    bool hasPendingReport() const { return m_timer.isActive(); }

Q_SIGNALS:
    void folderChanged(const QString &path);

private:
    void readEvents();
    void report();

    NotificationCenter &m_center;
    Clock m_clock;
    WatchBurst m_burst;
    QTimer m_timer;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_path;
    int m_fd = -1;
    int m_watch = -1;
};

} // namespace Core
