/*
 * Tracks a drag across tabs: hovering a tab that is not active for loadDelay selects it, and
 * leaving all tabs for returnDelay asks to go back to the tab that was active when the hovering
 * began. Callers feed enter, leave and drop events with the current time, poll takeDue at or after
 * nextDue, and collect the saved origin once through takeOrigin.
 */
#include "app/spring_loading.h"

namespace App {

void SpringLoading::dragEntered(const QUuid &tab, std::optional<QUuid> activeTab,
                                Clock::time_point now)
{
    m_dropTarget = tab;
    m_returnAt.reset();
    if (activeTab == tab)
        return;
    // Hovering over several tabs in turn still returns to the first one.
    if (!m_origin)
        m_origin = activeTab;
    m_loadTab = tab;
    m_loadAt = now + loadDelay;
}

void SpringLoading::dragLeft(const QUuid &tab, Clock::time_point now)
{
    // When the next tab's enter came first, its mark stays.
    if (m_dropTarget == tab)
        m_dropTarget.reset();
    m_loadTab.reset();
    m_loadAt.reset();
    m_returnAt = now + returnDelay;
}

void SpringLoading::dropStarted()
{
    m_dropTarget.reset();
    m_loadTab.reset();
    m_loadAt.reset();
    m_returnAt.reset();
}

SpringLoading::Due SpringLoading::takeDue(Clock::time_point now)
{
    Due due;
    if (m_loadAt && *m_loadAt <= now) {
        // The tab is selected only while it is still the drop target; either way the pending load
        // is spent.
        if (m_dropTarget == m_loadTab)
            due.selectTab = m_loadTab;
        m_loadAt.reset();
        m_loadTab.reset();
    }
    if (m_returnAt && *m_returnAt <= now) {
        // The return is asked for only if no tab holds the drag at that moment.
        due.returnToOrigin = !m_dropTarget.has_value();
        m_returnAt.reset();
    }
    return due;
}

std::optional<SpringLoading::Clock::time_point> SpringLoading::nextDue() const
{
    if (m_loadAt && m_returnAt)
        return std::min(*m_loadAt, *m_returnAt);
    return m_loadAt ? m_loadAt : m_returnAt;
}

std::optional<QUuid> SpringLoading::takeOrigin()
{
    return std::exchange(m_origin, std::nullopt);
}

Qt::DropAction tabDropReportedAction(const Core::FolderDrop &drop, Qt::DropActions allowed)
{
    return !drop.isRefused() && allowed.testFlag(Qt::CopyAction) ? Qt::CopyAction
                                                                 : Qt::IgnoreAction;
}

} // namespace App
