#include "ui/tab_drops.h"

#include "app/browser_tabs_model.h"
#include "core/url_path.h"
#include "ui/due_timer.h"

namespace Window::Ui {

TabDrops::TabDrops(App::BrowserTabsModel &tabs, DropFolder dropFolder, MoveItems moveItems,
                   WindowClock clock, QObject *parent)
    : QObject(parent), m_tabs(tabs), m_dropFolder(std::move(dropFolder)),
      m_moveItems(std::move(moveItems)), m_clock(std::move(clock))
{
    Q_ASSERT(m_dropFolder && m_moveItems && m_clock);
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

std::optional<int> TabDrops::drop(const QUuid &tab, const QList<QUrl> &urls, Qt::DropAction action)
{
    const App::BrowserTab *target = m_tabs.tab(tab);
    const auto destination = target ? m_dropFolder(*target) : std::nullopt;
    if (!destination)
        return std::nullopt;
    m_spring.dropStarted();
    scheduleTimer();
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(Core::UrlPath::fromUrl(url));
    const int moved = paths.isEmpty() ? 0 : m_moveItems(paths, *destination, action);
    restoreSpringOrigin();
    Q_EMIT changed();
    return moved;
}

} // namespace Window::Ui
