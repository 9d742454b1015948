#pragma once

#include "core/result.h"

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

// Shares the process's one queue of folder events among every DirectoryWatcher: one
// watch per folder, used by as many watchers as show that folder, removed when the
// last of them lets go, and each event handed to the watchers of its watch. The
// application makes one over Platform::Services' folder events and hands it to the
// views that watch folders.
//
// Adding a watch looks the folder up on its disk, which may not answer: it runs off the
// main thread (Core::Work, on the threads of the folder's disk), and until it is in, the
// subscription waits and hears nothing. A subscription ended before its watch is in
// ends at once, and the watch added for it is removed again unless another one uses it.
class FolderWatchHub : public QObject
{
    Q_OBJECT
public:
    using Subscription = quint64;

    enum class Event
    {
        Changed, // the folder's entries, or the folder itself, changed
        Ended    // the watch is gone (the folder was removed): nothing more will come
    };
    using Listener = std::function<void(Event)>;
    // No watch could be added: the system's errno (the per-user watch limit, a missing
    // folder). The subscription has ended.
    using Refusal = std::function<void(int error)>;

    explicit FolderWatchHub(Platform::FolderEvents &events, QObject *parent = nullptr);

    // Starts telling the listener about the folder once its watch is added, or the
    // refusal why it cannot be. Fails at once (EAGAIN) only when the folder's disk has
    // too much work waiting.
    Result<Subscription> subscribe(const QString &folder, Listener listener, Refusal refusal);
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

    bool startAdding(Subscription subscription, const QString &folder);
    void watchAdded(Subscription subscription, const QString &folder, quint64 startedAt, int watch,
                    int error);
    void removeWatch(int watch);
    void dispatch(const QList<Platform::FolderChange> &changes);
    void tell(const QList<Subscription> &subscriptions, Event event);
    void endWatch(int watch);

    Platform::FolderEvents &m_events;
    QHash<int, QList<Subscription>> m_subscribers;
    QHash<Subscription, int> m_watchOf;
    QHash<Subscription, Subscriber> m_listeners;
    Subscription m_next = 1;
    // The kernel hands out one watch per folder: an add that ran before a removal of the
    // same folder's watch gives a watch that is gone by the time its answer comes. When
    // each watch was last removed or ended (a count of such ends) tells such answers
    // apart while adds are under way.
    QHash<int, quint64> m_endedAt;
    quint64 m_ends = 0;
    // Watches that changed before the answer of their add came (-1: every watch).
    QSet<int> m_changedWhileAdding;
    int m_adding = 0;
};

} // namespace Core
