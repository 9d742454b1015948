/*
 * Decides when a terminal session's bell, notify request or silence becomes a desktop
 * notification, and which sessions read as unread. Bells and requests go through handleBell, which
 * marks a session unread unless it is on screen and queues a pending entry with a fire time and a
 * latest limit. Output pushes bare bells back toward that limit. The owner must call fireDue once
 * nextDue passes and call checkIdle regularly. User input and markSeen clear both the unread mark
 * and the pending entry, and every outward effect goes through the hooks.
 */
#include "terminal/bell_scheduler.h"

#include "app/app_settings.h"
#include "core/user_defaults.h"
#include "terminal/screen_text.h"

#include <chrono>
#include <cmath>

namespace Terminal {
namespace {

using Seconds = std::chrono::duration<double>;

// A second plain bell this soon after a scheduled one belongs to the same burst.
constexpr Seconds bellBurst{1.0};
// A question with its own text still waits briefly: the answer menu may follow.
constexpr Seconds askDelay{0.3};
constexpr Seconds askLimit{0.6};
// A plain bell is never pushed back by output further than this.
constexpr Seconds longestPlainBellDelay{2.0};
// A session posts at most one notification this often: a program that sends requests
// in a loop gets its latest one shown once a second, not a desktop full of them.
constexpr Seconds postSpacing{1.0};
// A timer that runs this much early counts as on time.
constexpr Seconds earlyTolerance{0.01};
// How far up the screen a question is looked for, and how long a body may be.
constexpr int questionDepth = 40;
constexpr int summaryLines = 2;
constexpr int bodyLength = 180;

// NaN, infinity and negative values become zero, so a bad setting means no delay rather than a
// negative or endless wait.
double nonNegative(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// duration_cast truncates the fractional seconds to the steady clock's resolution.
NotifyDelaySchedule::TimePoint later(NotifyDelaySchedule::TimePoint now, Seconds by)
{
    return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(by);
}

// A stored delay that is not a number (a text, a Boolean) counts as no delay, not as the
// default.
double storedDelay(const Core::UserDefaults &defaults)
{
    const auto &setting = App::Settings::terminalNotifyDelay;
    if (defaults.hasStoredValue(setting.name())) {
        const auto kind = Core::UserDefaults::kindOf(defaults.value(setting.name()));
        if (kind != Core::UserDefaults::Kind::Integer && kind != Core::UserDefaults::Kind::Real)
            return 0.0;
    }
    return setting.read(defaults);
}

} // namespace

NotifySettings NotifySettings::read(const Core::UserDefaults &defaults)
{
    NotifySettings settings;
    settings.enabled = App::Settings::terminalNotifyEnabled.read(defaults);
    settings.delay = nonNegative(storedDelay(defaults));
    settings.idleThreshold = nonNegative(App::Settings::terminalNotifyIdleThreshold.read(defaults));
    return settings;
}

NotifyDelaySchedule NotifyDelaySchedule::extendedBy(TimePoint now,
                                                    std::chrono::duration<double> delay) const
{
    // The fire time moves to now plus the delay, never past the limit and never earlier than it
    // was. For example, with fireAt 1.0 s, limit 2.0 s and delay 0.5 s, output at 1.8 s moves
    // fireAt to 2.0 s, not 2.3 s.
    const TimePoint pushed = std::min(later(now, delay), limit);
    return {std::max(fireAt, pushed), limit};
}

BellScheduler::BellScheduler(Hooks hooks) : m_hooks(std::move(hooks)) {}

void BellScheduler::bellReceived(const QString &key, TimePoint now, const NotifySettings &settings)
{
    // A session the user never typed into, or one that announces itself precisely,
    // rings for reasons of its own.
    if (!m_state.typed.contains(key) || m_state.preciseSignaler.contains(key))
        return;
    // A plain bell is handled as a question without a body, which is what lets output delay it.
    handleBell(key, TerminalNotifyKind::Ask, TerminalNoticeEvent::Bell, std::nullopt, now,
               settings);
}

void BellScheduler::notifyRequestReceived(const QString &key, const TerminalNotifyRequest &request,
                                          TimePoint now, const NotifySettings &settings)
{
    // After one precise request this session's plain bells are ignored. keepOnlyBusy drops the
    // mark once the session is no longer busy.
    m_state.preciseSignaler.insert(key);
    const std::optional<QString> body =
        request.body.isEmpty() ? std::nullopt : std::optional(request.body);
    const TerminalNoticeEvent event = request.kind == TerminalNotifyKind::Done
                                          ? TerminalNoticeEvent::Finished
                                          : TerminalNoticeEvent::Question;
    handleBell(key, request.kind, event, body, now, settings);
}

void BellScheduler::handleBell(const QString &key, TerminalNotifyKind kind,
                               TerminalNoticeEvent event, const std::optional<QString> &body,
                               TimePoint now, const NotifySettings &settings)
{
    // A body that isRecapLine accepts is dropped at once, before the session is marked unread.
    if (body && isRecapLine(body))
        return;
    const bool onScreen = m_hooks.isOnScreen(key);
    // A bell resets idle tracking, so the session must produce output again before its silence can
    // be reported.
    m_state.idleArmed.remove(key);
    m_state.idleNotified.remove(key);
    // A session already visible is treated as seen: its unread mark and pending entry go, and
    // nothing is queued.
    if (onScreen) {
        markSeen(key);
        return;
    }
    setUnread(key, kind);
    // With notifications off, the unread mark is still set but nothing is queued.
    if (!settings.enabled)
        return;
    const auto pending = m_pending.find(key);
    // A pending entry of the same kind absorbs the new bell. A body replaces the queued body and
    // event, a bare bell changes nothing, and the fire time stays.
    if (pending != m_pending.end() && pending->kind == kind) {
        if (body) {
            pending->body = body;
            pending->event = event;
        }
        return;
    }
    const auto lastBell = m_state.lastBellAt.constFind(key);
    // A bare question within one second of the last scheduled bell is dropped as part of the same
    // burst. A dropped bell does not update lastBellAt, so the burst is measured from its first
    // bell.
    if (kind == TerminalNotifyKind::Ask && !body && lastBell != m_state.lastBellAt.constEnd() &&
        now - *lastBell < bellBurst)
        return;
    m_state.lastBellAt.insert(key, now);
    schedule(key, kind, event, body, now, settings);
}

void BellScheduler::schedule(const QString &key, TerminalNotifyKind kind, TerminalNoticeEvent event,
                             const std::optional<QString> &body, TimePoint now,
                             const NotifySettings &settings)
{
    // By default an entry fires at once: a Done request with a body gets both times set to now.
    // Only a bodiless entry waits for output.
    PendingBell pending{{now, now}, kind, body, !body, event};
    if (!body) {
        const Seconds delay{settings.delay};
        // A bare bell waits the delay, and output may push it to twice the delay, capped at two
        // seconds but never below the delay. A delay of 0.5 s gives a limit of 1.0 s, 1.5 s gives
        // 2.0 s, and 3 s gives 3 s.
        const Seconds limit = std::max(delay, std::min(2 * delay, longestPlainBellDelay));
        pending.schedule = {later(now, delay), later(now, limit)};
    } else if (kind == TerminalNotifyKind::Ask) {
        pending.schedule = {later(now, askDelay), later(now, askLimit)};
    }
    if (const auto posted = m_lastPostedAt.constFind(key); posted != m_lastPostedAt.constEnd()) {
        // Both times are held back to one second after this session's last post, which spaces out
        // repeated requests.
        const TimePoint allowed = later(*posted, postSpacing);
        pending.schedule.fireAt = std::max(pending.schedule.fireAt, allowed);
        pending.schedule.limit = std::max(pending.schedule.limit, allowed);
    }
    // The insert replaces any pending entry of another kind for the same key.
    m_pending.insert(key, pending);
}

void BellScheduler::outputArrived(const QString &key, TimePoint now, const NotifySettings &settings)
{
    m_state.lastOutputAt.insert(key, now);
    // Output arms the idle check unless silence was already reported and nothing has cleared that
    // mark since.
    if (!m_state.idleNotified.contains(key))
        m_state.idleArmed.insert(key);
    const auto pending = m_pending.find(key);
    if (pending != m_pending.end() && pending->waitsForOutput)
        pending->schedule = pending->schedule.extendedBy(now, Seconds{settings.delay});
}

void BellScheduler::userInput(const QString &key, bool busy)
{
    m_state.typed.insert(key);
    if (busy)
        m_state.engaged.insert(key);
    m_state.idleNotified.remove(key);
    // removeDelivered runs only when there was an unread mark or a pending entry, so typing in a
    // quiet session does not call the hook.
    const bool hadNotice = m_unread.contains(key) || m_pending.contains(key);
    clearUnread(key);
    // cancelPending also forgets the last output time and lastNotified, so the session starts
    // fresh after the user types.
    cancelPending(key);
    if (hadNotice)
        m_hooks.removeDelivered(key);
}

void BellScheduler::markSeen(const QString &key)
{
    const bool hadNotice = m_unread.contains(key) || m_pending.contains(key);
    clearUnread(key);
    // Unlike userInput, seeing a session keeps its last output time and lastNotified record.
    m_pending.remove(key);
    m_state.idleArmed.remove(key);
    m_state.idleNotified.remove(key);
    if (hadNotice)
        m_hooks.removeDelivered(key);
}

void BellScheduler::cancelPending(const QString &key)
{
    m_pending.remove(key);
    m_state.lastOutputAt.remove(key);
    m_state.idleArmed.remove(key);
    m_state.idleNotified.remove(key);
    m_state.lastNotified.remove(key);
}

void BellScheduler::forget(const QString &key)
{
    m_state.forget(key);
    // Forgetting also drops the post-spacing time, which cancelPending keeps.
    m_lastPostedAt.remove(key);
    cancelPending(key);
    clearUnread(key);
}

void BellScheduler::fireDue(TimePoint now)
{
    QStringList due;
    // Keys are gathered first and taken afterwards, because fire can remove entries through
    // markSeen. An entry within 10 ms of its time counts as due, so an early timer does not rearm
    // for a few milliseconds.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it->schedule.fireAt - now <= earlyTolerance)
            due.append(it.key());
    }
    for (const QString &key : due)
        fire(key, m_pending.take(key), now);
}

void BellScheduler::fire(const QString &key, const PendingBell &pending, TimePoint now)
{
    // The session may have come on screen while the bell waited. It is then marked seen and
    // nothing is posted.
    if (m_hooks.isOnScreen(key)) {
        markSeen(key);
        return;
    }
    const std::optional<QString> body = notificationBody(key, pending);
    // A recap body clears the unread mark without posting.
    if (isRecapLine(body)) {
        clearUnread(key);
        return;
    }
    postNotification(key, pending.kind, pending.event, body, now);
}

std::optional<BellScheduler::TimePoint> BellScheduler::nextDue() const
{
    std::optional<TimePoint> earliest;
    // Only fireAt decides the next wake-up. The limit bounds how far output may push it, and an
    // empty queue gives no time.
    for (const PendingBell &pending : m_pending) {
        if (!earliest || pending.schedule.fireAt < *earliest)
            earliest = pending.schedule.fireAt;
    }
    return earliest;
}

void BellScheduler::checkIdle(TimePoint now, const QSet<QString> &busy,
                              const NotifySettings &settings)
{
    if (!settings.enabled)
        return;
    const QStringList candidates =
        m_state.idleCandidates(now, busy, Seconds{settings.idleThreshold});
    for (const QString &key : candidates) {
        // Each candidate moves from armed to notified, so one silence is reported only once. It
        // can be reported again after input, a bell or markSeen clears the mark and output arms it
        // anew.
        m_state.idleArmed.remove(key);
        m_state.idleNotified.insert(key);
        notifyIdle(key, now);
    }
}

void BellScheduler::keepOnlyBusy(const QSet<QString> &busy)
{
    // The engaged and precise-signaler marks are kept only for sessions still busy.
    m_state.engaged.intersect(busy);
    m_state.preciseSignaler.intersect(busy);
}

void BellScheduler::notifyIdle(const QString &key, TimePoint now)
{
    if (m_hooks.isOnScreen(key)) {
        markSeen(key);
        return;
    }
    // Silence marks the session unread as a question. The body prefers a question found within the
    // last 40 screen lines, else the last two meaningful lines, each limited to 180 characters.
    setUnread(key, TerminalNotifyKind::Ask);
    const std::optional<QStringList> lines = m_hooks.screenLines(key);
    std::optional<QString> body;
    if (lines) {
        body = extractQuestion(*lines, questionDepth, bodyLength);
        if (!body)
            body = lastMeaningfulLine(*lines, summaryLines, bodyLength);
    }
    postNotification(key, TerminalNotifyKind::Ask, TerminalNoticeEvent::Silence, body, now);
}

std::optional<QString> BellScheduler::notificationBody(const QString &key,
                                                       const PendingBell &pending) const
{
    const std::optional<QStringList> lines = m_hooks.screenLines(key);
    // For a question, text read from the screen at fire time wins over the request's body.
    // Otherwise the request's body is used, then the last meaningful lines, then no body.
    if (lines && pending.kind == TerminalNotifyKind::Ask) {
        if (std::optional<QString> question = extractQuestion(*lines, questionDepth, bodyLength))
            return question;
    }
    if (pending.body)
        return pending.body;
    if (lines)
        return lastMeaningfulLine(*lines, summaryLines, bodyLength);
    return std::nullopt;
}

void BellScheduler::postNotification(const QString &key, TerminalNotifyKind kind,
                                     TerminalNoticeEvent event, const std::optional<QString> &body,
                                     TimePoint now)
{
    // When shouldNotify refuses, no post time is recorded, so the one-second spacing does not
    // start.
    if (!m_state.shouldNotify(key, kind, body))
        return;
    m_lastPostedAt.insert(key, now);
    m_hooks.post(key, kind, event, body);
}

void BellScheduler::setUnread(const QString &key, TerminalNotifyKind kind)
{
    const auto found = m_unread.constFind(key);
    // The hook runs only on a real change. Marking the same kind again is silent, while a
    // different kind replaces the old one and reports.
    if (found != m_unread.constEnd() && *found == kind)
        return;
    m_unread.insert(key, kind);
    m_hooks.unreadChanged();
}

void BellScheduler::clearUnread(const QString &key)
{
    if (m_unread.remove(key))
        m_hooks.unreadChanged();
}

} // namespace Terminal
