#include "ui/tab_drops.h"

#include "app/browser_tabs_model.h"
#include "core/url_path.h"
#include "ui/due_timer.h"

namespace Window::Ui {

TabDrops::TabDrops(App::BrowserTabsModel &tabs, DropFolder dropFolder, CarryOut carryOut,
                   WindowClock clock, Core::FileDropPlanner::Plan plan,
                   Core::FileDropPlanner::Runner run, QObject *parent)
    : QObject(parent), m_tabs(tabs), m_dropFolder(std::move(dropFolder)),
      m_carryOut(std::move(carryOut)), m_clock(std::move(clock)),
      m_planner(std::move(plan), std::move(run))
{
    Q_ASSERT(m_dropFolder && m_carryOut && m_clock);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TabDrops::runDue);
}

void TabDrops::dragEntered(const QUuid &tab)
{
    m_spring.dragEntered(tab, m_tabs.activeTabId(), m_clock());
    scheduleTimer();
    Q_EMIT changed();
}

void TabDrops::dragLeft(const QUuid &tab)
{
    m_spring.dragLeft(tab, m_clock());
    scheduleTimer();
    Q_EMIT changed();
}

void TabDrops::scheduleTimer()
{
    wakeWhenDue(m_timer, m_spring.nextDue(), m_clock());
}

void TabDrops::runDue()
{
    const App::SpringLoading::Due due = m_spring.takeDue(m_clock());
    if (due.selectTab && m_tabs.tab(*due.selectTab))
        m_tabs.setActiveTabId(*due.selectTab);
    if (due.returnToOrigin)
        restoreSpringOrigin();
    scheduleTimer();
    Q_EMIT changed();
}

// An origin tab closed during the drag is forgotten, not returned to.
void TabDrops::restoreSpringOrigin()
{
    const auto origin = m_spring.takeOrigin();
    if (origin && m_tabs.tab(*origin))
        m_tabs.setActiveTabId(*origin);
}

bool TabDrops::dragEnteredStrip(const QMimeData *data)
{
    m_planner.enter(data);
    return m_planner.mayTake();
}

void TabDrops::dragLeftStrip()
{
    m_planner.leave();
}

std::optional<QString> TabDrops::folderOf(const QUuid &tab) const
{
    const App::BrowserTab *target = m_tabs.tab(tab);
    return target ? m_dropFolder(*target) : std::nullopt;
}

std::optional<Qt::DropAction> TabDrops::answer(const QUuid &tab, Qt::DropActions allowed)
{
    const std::optional<QString> folder = folderOf(tab);
    if (!folder)
        return Qt::IgnoreAction;
    const Core::FolderDrop *drop = m_planner.answerForHover(*folder, allowed);
    if (!drop)
        return std::nullopt;
    return App::tabDropReportedAction(*drop, allowed);
}

// A tab without a folder refuses the drop and leaves the mark to the end of the drag.
Qt::DropAction TabDrops::drop(const QUuid &tab, Qt::DropActions allowed)
{
    const std::optional<QString> folder = folderOf(tab);
    if (!folder)
        return Qt::IgnoreAction;
    m_spring.dropStarted();
    scheduleTimer();
    const Core::FolderDrop *drop = m_planner.answerForDrop(*folder, allowed);
    // A tab tells the source "copied" (it keeps its items), also before the answer is in.
    const Qt::DropAction reported =
        drop ? App::tabDropReportedAction(*drop, allowed)
             : (allowed.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction);
    if (drop && reported != Qt::IgnoreAction)
        m_carryOut(*drop, *folder);
    else if (!drop && reported != Qt::IgnoreAction)
        // The answer is late: it is carried out once in, a refusal included (which the
        // carrying out makes known, as the source already heard the drop was taken).
        m_planner.whenAnswered(
            *folder, allowed,
            [this, folder = *folder](const Core::FolderDrop &late) { m_carryOut(late, folder); });
    m_planner.leave();
    restoreSpringOrigin();
    Q_EMIT changed();
    return reported;
}

} // namespace Window::Ui
