#pragma once

#include "terminal/bell_scheduler.h"

#include <QTimer>

#include <functional>

namespace Core {
class UserDefaults;
}

namespace Terminal {

// The waiting and unread bells of one session store: feeds the bell scheduler the time
// and the notification settings at each event, reports when the unread marks changed,
// and keeps one timer set to the next due notification. Owned by the store.
class BellBook
{
public:
    using Clock = std::function<BellScheduler::TimePoint()>;

    struct Services
    {
        Clock clock;
        // The notification settings; defaults without.
        const Core::UserDefaults *defaults = nullptr;
        // Runs once after an event that changed the unread marks.
        std::function<void()> unreadChanged;
    };

    // `hooks.unreadChanged` is the book's own; what is passed there is ignored.
    BellBook(BellScheduler::Hooks hooks, Services services);

    void bellReceived(const QString &key);
    void notifyRequestReceived(const QString &key, const TerminalNotifyRequest &request);
    void outputArrived(const QString &key);
    void userInput(const QString &key, bool busy);
    // The caller checks that the application is active.
    void markSeen(const QString &key);
    // Announces busy, engaged sessions that have been silent long enough.
    void checkIdle(const QSet<QString> &busy);
    void fireDue();
    // The session closed: nothing of it is kept.
    void forget(const QString &key);
    // Quitting: per-session bookkeeping goes, pending notifications and marks stay.
    void resetNotifyState() { m_scheduler.resetNotifyState(); }
    // Each poll: marks of sessions that are no longer busy go. The change is reported
    // with the next event.
    void keepOnlyBusy(const QSet<QString> &busy) { m_scheduler.keepOnlyBusy(busy); }

    const QHash<QString, TerminalNotifyKind> &unreadBells() const
    {
        return m_scheduler.unreadBells();
    }
    const TerminalNotifyState &notifyState() const { return m_scheduler.notifyState(); }

private:
    NotifySettings settings() const;
    // Runs after every call into the scheduler.
    void settle();

    Services m_services;
    bool m_unreadDirty = false;
    BellScheduler m_scheduler;
    QTimer m_timer;
};

} // namespace Terminal
