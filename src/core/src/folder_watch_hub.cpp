#include "core/folder_watch_hub.h"

#include "core/logging.h"
#include "core/work.h"

#include "platform/folder_events.h"

#include <cerrno>
#include <memory>

namespace Core {

FolderWatchHub::FolderWatchHub(Platform::FolderEvents &events, QObject *parent)
    : QObject(parent), m_events(events)
{
    connect(&m_events, &Platform::FolderEvents::changed, this, &FolderWatchHub::dispatch);
}

Result<FolderWatchHub::Subscription> FolderWatchHub::subscribe(const QString &folder,
                                                               Listener listener, Refusal refusal)
{
    const Subscription subscription = m_next++;
    m_listeners.insert(subscription, {std::move(listener), std::move(refusal)});
    if (!startAdding(subscription, folder)) {
        m_listeners.remove(subscription);
        qCInfo(lcWatcher) << "cannot watch a folder: its disk has too much work waiting";
        return fail(QStringLiteral("cannot watch the folder"), EAGAIN);
    }
    return subscription;
}

bool FolderWatchHub::startAdding(Subscription subscription, const QString &folder)
{
    auto added = std::make_shared<Platform::FolderEvents::Added>();
    const bool started = Work::shared().run(
        WorkShare::disk(folder), this,
        [adder = m_events.watchAdder(), folder, added] { *added = adder(folder); },
        [this, subscription, folder, startedAt = m_ends, added] {
            --m_adding;
            watchAdded(subscription, folder, startedAt, added->watch, added->error);
        });
    if (started)
        ++m_adding;
    return started;
}

void FolderWatchHub::watchAdded(Subscription subscription, const QString &folder, quint64 startedAt,
                                int watch, int error)
{
    const auto ended = m_endedAt.constFind(watch);
    const bool maybeGone = watch >= 0 && ended != m_endedAt.constEnd() && *ended > startedAt &&
                           !m_subscribers.contains(watch);
    const bool changedMeanwhile =
        m_changedWhileAdding.contains(watch) || m_changedWhileAdding.contains(-1);
    if (m_adding == 0) {
        m_endedAt.clear();
        m_changedWhileAdding.clear();
    }
    const auto it = m_listeners.find(subscription);
    if (it == m_listeners.end()) {
        // Ended while the watch was being added: let go of a watch nobody else uses.
        if (watch >= 0 && !m_subscribers.contains(watch))
            removeWatch(watch);
        return;
    }
    if (watch < 0) {
        qCInfo(lcWatcher) << "cannot watch a folder, errno" << error;
        const Refusal refusal = it->refusal;
        m_listeners.erase(it);
        if (refusal)
            refusal(error);
        return;
    }
    if (maybeGone) {
        // The watch may have been added before it was removed: add it once more.
        if (startAdding(subscription, folder))
            return;
        const Refusal refusal = it->refusal;
        m_listeners.erase(it);
        if (refusal)
            refusal(EAGAIN);
        return;
    }
    m_subscribers[watch].append(subscription);
    m_watchOf.insert(subscription, watch);
    // The kernel reports from the moment the watch is in, before its answer got here.
    if (changedMeanwhile)
        tell({subscription}, Event::Changed);
}

void FolderWatchHub::removeWatch(int watch)
{
    m_events.removeWatch(watch);
    if (m_adding > 0)
        m_endedAt.insert(watch, ++m_ends);
}

void FolderWatchHub::unsubscribe(Subscription subscription)
{
    m_listeners.remove(subscription);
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
            if (m_adding > 0)
                m_changedWhileAdding.insert(-1);
            tell(m_listeners.keys(), Event::Changed);
            break;
        case Kind::WatchEnded:
            endWatch(change.watch);
            break;
        case Kind::Entries:
        case Kind::FolderMoved:
        case Kind::FolderRemoved:
            if (m_adding > 0 && !m_subscribers.contains(change.watch))
                m_changedWhileAdding.insert(change.watch);
            tell(m_subscribers.value(change.watch), Event::Changed);
            break;
        }
    }
}

void FolderWatchHub::endWatch(int watch)
{
    // Also the kernel's note after a watch we removed ourselves: then nobody is left.
    const QList<Subscription> ended = m_subscribers.take(watch);
    if (m_adding > 0)
        m_endedAt.insert(watch, ++m_ends);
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
