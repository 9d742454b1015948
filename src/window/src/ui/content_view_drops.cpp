// Files dragged over the tab strip: resting on a tab brings it forward, dropping moves
// the files into its folder, and the window returns to the tab of before the drag.
#include "ui/content_view.h"

#include "core/file_ops.h"
#include "core/url_path.h"
#include "platform/sound.h"

#include <QStringList>

namespace Window::Ui {

namespace {
using Clock = std::chrono::steady_clock;
}

void ContentView::dragEnteredTab(const QUuid &id)
{
    m_spring.dragEntered(id, m_tabs->activeTabId(), Clock::now());
    scheduleSpringTimer();
    refreshTabs();
}

void ContentView::dragLeftTab(const QUuid &id)
{
    m_spring.dragLeft(id, Clock::now());
    scheduleSpringTimer();
    refreshTabs();
}

void ContentView::scheduleSpringTimer()
{
    const auto next = m_spring.nextDue();
    if (!next) {
        m_springTimer.stop();
        return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
    m_springTimer.start(std::max<int>(0, int(wait.count())));
}

void ContentView::runDueSpringLoading()
{
    const App::SpringLoading::Due due = m_spring.takeDue(Clock::now());
    if (due.selectTab && m_tabs->tab(*due.selectTab))
        m_tabs->setActiveTabId(*due.selectTab);
    if (due.returnToOrigin)
        restoreSpringOrigin();
    scheduleSpringTimer();
    refreshTabs();
}

// An origin tab closed during the drag is forgotten, not returned to.
void ContentView::restoreSpringOrigin()
{
    const auto origin = m_spring.takeOrigin();
    if (origin && m_tabs->tab(*origin))
        m_tabs->setActiveTabId(*origin);
}

std::optional<int> ContentView::dropOnTab(const QUuid &id, const QList<QUrl> &urls)
{
    const App::BrowserTab *tab = m_tabs->tab(id);
    const auto destination = tab ? m_state->dropFolder(*tab) : std::nullopt;
    if (!destination)
        return std::nullopt;
    m_spring.dropStarted();
    scheduleSpringTimer();
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(Core::UrlPath::fromUrl(url));
    // Each item moves on its own; the rest go on past one that fails, which beeps.
    Core::FileOps ops({*m_services.fileSystem, *m_services.trash});
    const Core::BatchOutcome<QString> outcome = ops.moveItems(paths, *destination);
    if (outcome.hasFailures())
        Platform::systemSound().beep();
    const int moved = int(outcome.done.size());
    restoreSpringOrigin();
    refreshTabs();
    return moved;
}

} // namespace Window::Ui
