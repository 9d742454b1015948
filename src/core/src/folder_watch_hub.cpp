#include "core/folder_watch_hub.h"

#include "core/logging.h"

#include "platform/folder_events.h"

namespace Core {

FolderWatchHub::FolderWatchHub(Platform::FolderEvents &events, QObject *parent)
    : QObject(parent), m_events(events)
{
    connect(&m_events, &Platform::FolderEvents::changed, this, &FolderWatchHub::dispatch);
}

Result<FolderWatchHub::Subscription> FolderWatchHub::subscribe(const QString &folder,
                                                               Listener listener)
{
    const Platform::FolderEvents::Added added = m_events.addWatch(folder);
    if (added.watch < 0) {
        qCInfo(lcWatcher) << "cannot watch a folder, errno" << added.error;
        return fail(QStringLiteral("cannot watch the folder"), added.error);
    }
    const Subscription subscription = m_next++;
    m_subscribers[added.watch].append(subscription);
    m_watchOf.insert(subscription, added.watch);
    m_listeners.insert(subscription, std::move(listener));
    return subscription;
}

void FolderWatchHub::unsubscribe(Subscription subscription)
{
    const auto it = m_watchOf.constFind(subscription);
    if (it == m_watchOf.constEnd())
        return;
    const int watch = *it;
    m_watchOf.erase(it);
    m_listeners.remove(subscription);
    QList<Subscription> &subscribers = m_subscribers[watch];
    subscribers.removeOne(subscription);
    if (subscribers.isEmpty()) {
        m_subscribers.remove(watch);
        m_events.removeWatch(watch);
    }
}

void FolderWatchHub::dispatch(const QList<Platform::FolderChange> &changes)
{
    using Kind = Platform::FolderChange::Kind;
    for (const Platform::FolderChange &change : changes) {
        switch (change.kind) {
        case Kind::EventsLost:
            tell(m_listeners.keys(), Event::Changed);
            break;
        case Kind::WatchEnded:
            endWatch(change.watch);
            break;
        case Kind::Entries:
        case Kind::FolderMoved:
        case Kind::FolderRemoved:
            tell(m_subscribers.value(change.watch), Event::Changed);
            break;
        }
    }
}

void FolderWatchHub::endWatch(int watch)
{
    // Also the kernel's note after a watch we removed ourselves: then nobody is left.
    const QList<Subscription> ended = m_subscribers.take(watch);
    for (Subscription subscription : ended)
        m_watchOf.remove(subscription);
    QList<Listener> listeners;
    for (Subscription subscription : ended)
        listeners.append(m_listeners.take(subscription));
    for (const Listener &listener : listeners)
        listener(Event::Ended);
}

void FolderWatchHub::tell(const QList<Subscription> &subscriptions, Event event)
{
    // A listener may unsubscribe itself or others while being told.
    for (Subscription subscription : subscriptions) {
        const auto it = m_listeners.constFind(subscription);
        if (it != m_listeners.constEnd()) {
            const Listener listener = *it;
            listener(event);
        }
    }
}

} // namespace Core
