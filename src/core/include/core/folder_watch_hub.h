#pragma once

#include "core/result.h"

#include <QHash>
#include <QList>
#include <QObject>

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

    explicit FolderWatchHub(Platform::FolderEvents &events, QObject *parent = nullptr);

    // Starts telling the listener about the folder. Fails with the system's errno when
    // no watch can be added (the per-user watch limit, a missing folder).
    Result<Subscription> subscribe(const QString &folder, Listener listener);
    // Safe for a subscription that has ended.
    void unsubscribe(Subscription subscription);

    // The watches held now; each serves one or more subscriptions.
    int watchCount() const { return int(m_subscribers.size()); }

private:
    void dispatch(const QList<Platform::FolderChange> &changes);
    void tell(const QList<Subscription> &subscriptions, Event event);
    void endWatch(int watch);

    Platform::FolderEvents &m_events;
    QHash<int, QList<Subscription>> m_subscribers;
    QHash<Subscription, int> m_watchOf;
    QHash<Subscription, Listener> m_listeners;
    Subscription m_next = 1;
};

} // namespace Core
