#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

namespace Platform {
class FolderEvents;
struct FolderChange;
} // namespace Platform

namespace Core {

class Work;

// Shares the process's one queue of folder events among every DirectoryWatcher: one
// watch per folder, used by as many watchers as show that folder, removed when the
// last of them lets go, and each event handed to the watchers of its watch. The
// application makes one over Platform::Services' folder events and hands it to the
// views that watch folders.
//
// Adding a watch looks the folder up on its disk, which may not answer: it runs off the
// main thread (Core::Work, on the threads of the folder's disk), and until it is in, the
// subscription waits and hears nothing. A disk with too much work waiting to take the add
// on gets it again once it answers (Work::whenRoom). A subscription ended before its
// watch is in ends at once, and the watch added for it is removed again unless another
// one uses it.
class FolderWatchHub : public QObject
{
    Q_OBJECT
public:
    using Subscription = quint64;

    enum class Event
    {
        Started, // the watch is in: every change from now on is told
        Changed, // the folder's entries, or the folder itself, changed
        Ended    // the watch is gone (the folder was removed): nothing more will come
    };
    using Listener = std::function<void(Event)>;
    // No watch could be added: the system's errno (the per-user watch limit, a missing
    // folder). The subscription has ended.
    using Refusal = std::function<void(int error)>;

    // Adds watches on the threads of `work` (the process's own without it).
    explicit FolderWatchHub(Platform::FolderEvents &events, QObject *parent = nullptr,
                            Work *work = nullptr);

    // Starts telling the listener about the folder once its watch is added (Started
    // first), or the refusal why it cannot be.
    Subscription subscribe(const QString &folder, Listener listener, Refusal refusal);
    // Safe for a subscription that has ended or whose watch is still being added.
    void unsubscribe(Subscription subscription);

    // Whether the subscription's watch is in (not still being added, not ended).
    bool isWatching(Subscription subscription) const { return m_watchOf.contains(subscription); }
    // The watches held now; each serves one or more subscriptions.
    int watchCount() const { return int(m_subscribers.size()); }

private:
    struct Subscriber
    {
        Listener listener;
        Refusal refusal;
    };

    // An add under way. The kernel hands out one watch per folder, so its answer may
    // name a watch that changed, or was removed or ended, before the answer got here:
    // what happened to each watch meanwhile is kept with the add until it answers.
    struct PendingAdd
    {
        QString folder;
        QSet<int> changed;
        QSet<int> ended;
        bool eventsLost = false;
        // Made again for a watch that went before its answer came, after a change
        // that is still to be told.
        bool changeToTell = false;
    };

    void startAdding(Subscription subscription, const QString &folder, bool changeToTell = false);
    void addRefused(Subscription subscription);
    void watchAdded(Subscription subscription, int watch, int error);
    void refuse(Subscription subscription, int error);
    void removeWatch(int watch);
    void noteEnded(int watch);
    void dispatch(const QList<Platform::FolderChange> &changes);
    void tell(const QList<Subscription> &subscriptions, Event event);
    void endWatch(int watch);

    Platform::FolderEvents &m_events;
    QHash<int, QList<Subscription>> m_subscribers;
    QHash<Subscription, int> m_watchOf;
    QHash<Subscription, Subscriber> m_listeners;
    // By subscription; one that ended keeps its add here until the add answers, so that
    // the watch it brings is let go.
    QHash<Subscription, PendingAdd> m_pending;
    // The folders whose add a disk refused, by subscription, added once it answers.
    QHash<Subscription, QString> m_refusedAdds;
    Work &m_work;
    Subscription m_next = 1;
};

} // namespace Core
