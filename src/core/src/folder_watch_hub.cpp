#include "core/folder_watch_hub.h"

#include "core/logging.h"
#include "core/work.h"

#include "platform/folder_events.h"

#include <utility>

namespace Core {

FolderWatchHub::FolderWatchHub(Platform::FolderEvents &events, QObject *parent, Work *work)
    : QObject(parent), m_events(events), m_work(work ? *work : Work::shared())
{
    connect(&m_events, &Platform::FolderEvents::changed, this, &FolderWatchHub::dispatch);
}

FolderWatchHub::Subscription FolderWatchHub::subscribe(const QString &folder, Listener listener,
                                                       Refusal refusal)
{
    const Subscription subscription = m_next++;
    m_listeners.insert(subscription, {std::move(listener), std::move(refusal)});
    startAdding(subscription, folder);
    return subscription;
}

void FolderWatchHub::startAdding(Subscription subscription, const QString &folder,
                                 bool changeToTell)
{
    using Added = Platform::FolderEvents::Added;
    m_pending.insert(subscription, PendingAdd{folder, {}, {}, false, changeToTell});
    // The adder keeps what it uses: the add may outlive this object.
    const bool started = m_work.ask<Added>(
        WorkShare::disk(folder), this,
        [adder = m_events.watchAdder(), folder] { return adder(folder); },
        [this, subscription](Added added) { watchAdded(subscription, added.watch, added.error); },
        [this, subscription] { addRefused(subscription); });
    if (!started)
        addRefused(subscription);
}

// The folder's disk has too much work waiting (a mount that stopped answering, or one a
// link on the way leads to): the watch is added once that disk answers, unless the
// subscription ends first. The folder may change meanwhile, unwatched: that is told once
// the watch is in.
void FolderWatchHub::addRefused(Subscription subscription)
{
    const PendingAdd pending = m_pending.take(subscription);
    if (!m_listeners.contains(subscription))
        return;
    qCInfo(lcWatcher) << "cannot watch a folder yet: its disk has too much work waiting";
    m_refusedAdds.insert(subscription, pending.folder);
    m_work.whenRoom(WorkShare::disk(pending.folder), this, [this, subscription] {
        const auto refused = m_refusedAdds.constFind(subscription);
        if (refused == m_refusedAdds.cend())
            return; // ended meanwhile
        const QString folder = *refused;
        m_refusedAdds.erase(refused);
        if (m_listeners.contains(subscription))
            startAdding(subscription, folder, true);
    });
}

void FolderWatchHub::watchAdded(Subscription subscription, int watch, int error)
{
    const PendingAdd pending = m_pending.take(subscription);
    const auto it = m_listeners.constFind(subscription);
    if (it == m_listeners.constEnd()) {
        // Ended while the watch was being added: let go of a watch nobody else uses.
        if (watch >= 0 && !m_subscribers.contains(watch))
            removeWatch(watch);
        return;
    }
    if (watch < 0) {
        qCInfo(lcWatcher) << "cannot watch a folder, errno" << error;
        return refuse(subscription, error);
    }
    // The kernel reports from the moment the watch is in, before its answer got here.
    const bool changed =
        pending.changeToTell || pending.eventsLost || pending.changed.contains(watch);
    if (pending.ended.contains(watch) && !m_subscribers.contains(watch)) {
        // Added before it was removed or ended, the watch is gone: add it once more, and
        // tell what it reported meanwhile (a folder removed and made again) once that
        // one is in.
        startAdding(subscription, pending.folder, changed);
        return;
    }
    m_subscribers[watch].append(subscription);
    m_watchOf.insert(subscription, watch);
    tell({subscription}, Event::Started);
    if (changed)
        tell({subscription}, Event::Changed);
}

void FolderWatchHub::refuse(Subscription subscription, int error)
{
    const Refusal refusal = m_listeners.take(subscription).refusal;
    if (refusal)
        refusal(error);
}

void FolderWatchHub::removeWatch(int watch)
{
    m_events.removeWatch(watch);
    noteEnded(watch);
}

void FolderWatchHub::noteEnded(int watch)
{
    for (PendingAdd &pending : m_pending)
        pending.ended.insert(watch);
}

void FolderWatchHub::unsubscribe(Subscription subscription)
{
    m_listeners.remove(subscription);
    m_refusedAdds.remove(subscription);
    const auto it = m_watchOf.constFind(subscription);
    if (it == m_watchOf.constEnd())
        return;
    const int watch = *it;
    m_watchOf.erase(it);
    QList<Subscription> &subscribers = m_subscribers[watch];
    subscribers.removeOne(subscription);
    if (subscribers.isEmpty()) {
        m_subscribers.remove(watch);
        removeWatch(watch);
    }
}

void FolderWatchHub::dispatch(const QList<Platform::FolderChange> &changes)
{
    using Kind = Platform::FolderChange::Kind;
    for (const Platform::FolderChange &change : changes) {
        switch (change.kind) {
        case Kind::EventsLost:
            for (PendingAdd &pending : m_pending)
                pending.eventsLost = true;
            tell(m_listeners.keys(), Event::Changed);
            break;
        case Kind::WatchEnded:
            endWatch(change.watch);
            break;
        case Kind::Entries:
        case Kind::FolderMoved:
        case Kind::FolderRemoved:
            for (PendingAdd &pending : m_pending)
                pending.changed.insert(change.watch);
            tell(m_subscribers.value(change.watch), Event::Changed);
            break;
        }
    }
}

void FolderWatchHub::endWatch(int watch)
{
    // Also the kernel's note after a watch we removed ourselves: then nobody is left.
    const QList<Subscription> ended = m_subscribers.take(watch);
    noteEnded(watch);
    for (Subscription subscription : ended)
        m_watchOf.remove(subscription);
    QList<Listener> listeners;
    for (Subscription subscription : ended)
        listeners.append(m_listeners.take(subscription).listener);
    for (const Listener &listener : listeners)
        listener(Event::Ended);
}

void FolderWatchHub::tell(const QList<Subscription> &subscriptions, Event event)
{
    // A listener may unsubscribe itself or others while being told.
    for (Subscription subscription : subscriptions) {
        // A subscription whose watch is still being added hears nothing yet.
        const auto it = m_listeners.constFind(subscription);
        if (it != m_listeners.constEnd() && m_watchOf.contains(subscription)) {
            const Listener listener = it->listener;
            listener(event);
        }
    }
}

} // namespace Core
