#pragma once

#include "terminal/notify_request.h"
#include "terminal/notify_state.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace Core {
class UserDefaults;
}

namespace Terminal {

// The notification settings, read afresh by the store at each use.
struct NotifySettings
{
    bool enabled = true;
    // Seconds a plain bell waits for more output before it is shown.
    double delay = 0.5;
    // Seconds of silence of an engaged job before "waiting" is shown; 0 turns it off.
    double idleThreshold = 10.0;

    // Negative and non-numeric values count as 0.
    static NotifySettings read(const Core::UserDefaults &defaults);
};

// When a scheduled notification is due, and the latest time later output may push it
// to.
struct NotifyDelaySchedule
{
    using TimePoint = std::chrono::steady_clock::time_point;

    TimePoint fireAt;
    TimePoint limit;

    friend bool operator==(const NotifyDelaySchedule &, const NotifyDelaySchedule &) = default;

    // Output at `now` pushes the due time towards the limit, never back.
    NotifyDelaySchedule extendedBy(TimePoint now, std::chrono::duration<double> delay) const;
};

// The one notification a session has scheduled.
struct PendingBell
{
    NotifyDelaySchedule schedule;
    TerminalNotifyKind kind = TerminalNotifyKind::Ask;
    std::optional<QString> body;
    // Only notifications without a body of their own wait for the screen to settle.
    bool waitsForOutput = false;
    TerminalNoticeEvent event = TerminalNoticeEvent::Bell;
};

// Turns bells, notification requests and silence into unread marks and at most one
// notification per burst, keyed by session folder. A state machine told the time at
// every call: the session store drives it from its hooks and one timer set to
// nextDue(), and gives it the facts it cannot know itself through Hooks.
class BellScheduler
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Hooks
    {
        // The user looks at this session in the active application.
        std::function<bool(const QString &key)> isOnScreen;
        // The live screen of the session, top to bottom, or none when it has no screen.
        std::function<std::optional<QStringList>(const QString &key)> screenLines;
        std::function<void(const QString &key, TerminalNotifyKind kind, TerminalNoticeEvent event,
                           const std::optional<QString> &body)>
            post;
        // Takes the session's shown notifications away.
        std::function<void(const QString &key)> removeDelivered;
        // The unread marks changed.
        std::function<void()> unreadChanged;
    };

    explicit BellScheduler(Hooks hooks);

    void bellReceived(const QString &key, TimePoint now, const NotifySettings &settings);
    void notifyRequestReceived(const QString &key, const TerminalNotifyRequest &request,
                               TimePoint now, const NotifySettings &settings);
    void outputArrived(const QString &key, TimePoint now, const NotifySettings &settings);
    void userInput(const QString &key, bool busy);
    // The user looks at the session; the caller checks that the application is active.
    void markSeen(const QString &key);
    void cancelPending(const QString &key);
    // The session closed: nothing of it is kept.
    void forget(const QString &key);
    // Quitting: per-session bookkeeping goes, pending notifications and marks stay.
    void resetNotifyState() { m_state = {}; }

    // Posts the notifications that are due.
    void fireDue(TimePoint now);
    // The earliest time a pending notification falls due.
    std::optional<TimePoint> nextDue() const;
    // Announces busy, engaged sessions that have been silent long enough, once each.
    void checkIdle(TimePoint now, const QSet<QString> &busy, const NotifySettings &settings);
    // Each poll: marks of sessions that are no longer busy go.
    void keepOnlyBusy(const QSet<QString> &busy);

    const QHash<QString, TerminalNotifyKind> &unreadBells() const { return m_unread; }
    const QHash<QString, PendingBell> &pendingBells() const { return m_pending; }
    const TerminalNotifyState &notifyState() const { return m_state; }

private:
    void handleBell(const QString &key, TerminalNotifyKind kind, TerminalNoticeEvent event,
                    const std::optional<QString> &body, TimePoint now,
                    const NotifySettings &settings);
    void schedule(const QString &key, TerminalNotifyKind kind, TerminalNoticeEvent event,
                  const std::optional<QString> &body, TimePoint now,
                  const NotifySettings &settings);
    void fire(const QString &key, const PendingBell &pending, TimePoint now);
    void notifyIdle(const QString &key, TimePoint now);
    std::optional<QString> notificationBody(const QString &key, const PendingBell &pending) const;
    void postNotification(const QString &key, TerminalNotifyKind kind, TerminalNoticeEvent event,
                          const std::optional<QString> &body, TimePoint now);
    void setUnread(const QString &key, TerminalNotifyKind kind);
    void clearUnread(const QString &key);

    Hooks m_hooks;
    TerminalNotifyState m_state;
    QHash<QString, TerminalNotifyKind> m_unread;
    QHash<QString, PendingBell> m_pending;
    // When each session last had a notification posted.
    QHash<QString, TimePoint> m_lastPostedAt;
};

} // namespace Terminal
