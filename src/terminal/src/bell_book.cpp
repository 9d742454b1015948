/*
 * Wraps a bell scheduler with a clock, the current notify settings and a single-shot timer. Each
 * entry point hands its event to the scheduler with the current time and settings, then calls
 * settle. settle reports any unread change once and rearms the timer for the earliest pending
 * notification. When that timer expires, fireDue runs and settles again.
 */
#include "terminal/bell_book.h"

#include "core/user_defaults.h"

#include <algorithm>

namespace Terminal {
namespace {

// The scheduler's unread hook is replaced by one that only sets a flag. Several changes inside one
// call then produce a single unreadChanged call from settle.
BellScheduler::Hooks withUnreadFlag(BellScheduler::Hooks hooks, bool &dirty)
{
    hooks.unreadChanged = [&dirty] { dirty = true; };
    return hooks;
}

} // namespace

BellBook::BellBook(BellScheduler::Hooks hooks, Services services)
    : m_services(std::move(services)), m_scheduler(withUnreadFlag(std::move(hooks), m_unreadDirty))
{
    Q_ASSERT(m_services.clock && m_services.unreadChanged);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { fireDue(); });
}

NotifySettings BellBook::settings() const
{
    // Settings are read at each event, so a changed preference applies to the next bell. Without
    // defaults the NotifySettings defaults apply.
    return m_services.defaults ? NotifySettings::read(*m_services.defaults) : NotifySettings();
}

void BellBook::bellReceived(const QString &key)
{
    m_scheduler.bellReceived(key, m_services.clock(), settings());
    settle();
}

void BellBook::notifyRequestReceived(const QString &key, const TerminalNotifyRequest &request)
{
    m_scheduler.notifyRequestReceived(key, request, m_services.clock(), settings());
    settle();
}

void BellBook::outputArrived(const QString &key)
{
    m_scheduler.outputArrived(key, m_services.clock(), settings());
    settle();
}

void BellBook::userInput(const QString &key, bool busy)
{
    m_scheduler.userInput(key, busy);
    settle();
}

void BellBook::markSeen(const QString &key)
{
    m_scheduler.markSeen(key);
    settle();
}

void BellBook::checkIdle(const QSet<QString> &busy)
{
    m_scheduler.checkIdle(m_services.clock(), busy, settings());
    settle();
}

void BellBook::fireDue()
{
    m_scheduler.fireDue(m_services.clock());
    settle();
}

void BellBook::forget(const QString &key)
{
    m_scheduler.forget(key);
    settle();
}

void BellBook::settle()
{
    if (m_unreadDirty) {
        m_unreadDirty = false;
        m_services.unreadChanged();
    }
    const std::optional<BellScheduler::TimePoint> due = m_scheduler.nextDue();
    if (!due) {
        m_timer.stop();
        return;
    }
    // The wait is rounded up to whole milliseconds so the timer does not fire just before the due
    // time. A time already passed gives zero, which fires on the next pass of the event loop.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - m_services.clock());
    m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
}

} // namespace Terminal
