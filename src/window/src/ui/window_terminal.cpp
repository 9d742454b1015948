#include "ui/window_terminal.h"

#include "app/browser_tabs_model.h"
#include "app/main_window_state.h"
#include "app/window_geometry.h"
#include "core/user_defaults.h"
#include "platform/sound.h"
#include "ui/content_view.h"
#include "ui/window_settings.h"

#include <QApplication>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace Window::Ui {

WindowTerminal::WindowTerminal(const AppServices &services, App::BrowserTabsModel &tabs,
                               App::MainWindowState &state, Hooks hooks, QWidget *host)
    : m_services(services), m_tabs(tabs), m_state(state), m_hooks(std::move(hooks)), m_host(host),
      m_sessions(services.parts.makeTerminalSessions())
{
    Q_ASSERT(m_services.parts.makeTerminalPane && m_hooks.showTerminal && m_hooks.openDirectory);
}

WindowTerminal::~WindowTerminal() = default;

QWidget *WindowTerminal::makePane()
{
    Q_ASSERT(!m_pane);
    m_pane = m_services.parts.makeTerminalPane(m_host, *m_sessions, [this] {
        m_tabs.setActiveTerminalPath(Core::standardizedPath(m_state.activeFolder()));
    });
    QWidget *widget = m_pane->widget();
    widget->setMinimumWidth(App::minimumTerminalPaneWidth);
    widget->hide();
    return widget;
}

void WindowTerminal::refreshPane()
{
    if (!m_tabs.activeTab() || !m_pane->widget()->isVisibleTo(m_host))
        return;
    m_pane->show(paneState());
}

// A session with work keeps running and stays in the pane's list. Only a change of the
// tab list counts: a tab moving to another folder lets go of its session by itself.
void WindowTerminal::releaseClosedTabSessions()
{
    QList<QUuid> ids;
    for (const App::BrowserTab &tab : m_tabs.tabs())
        ids.append(tab.id);
    if (ids == m_tabIds)
        return;
    m_tabIds = ids;
    m_pane->keepTabs(QSet<QUuid>(ids.cbegin(), ids.cend()));
}

// The active tab's terminal folder, else the home folder.
QString WindowTerminal::terminalFolder() const
{
    const App::BrowserTab *active = m_tabs.activeTab();
    const auto folder = active ? active->terminalFolder() : std::nullopt;
    return folder.value_or(m_state.activeFolder());
}

void WindowTerminal::activateSession(const QString &path)
{
    // A click on a notification comes from outside: the window comes to the front.
    m_host->window()->raise();
    m_host->window()->activateWindow();
    if (!Settings::terminalEnabled.read(m_services.defaults))
        m_hooks.showTerminal();
    if (const App::BrowserTab *tab = m_tabs.tabForTerminalFolder(path)) {
        m_tabs.setActiveTabId(tab->id);
        return;
    }
    // No tab shows that session: the active tab opens its folder and its terminal is
    // pinned there in any case, once the folder is shown (showing it moves the terminal).
    m_hooks.openDirectory(path,
                          [tabs = &m_tabs, path](bool) { tabs->setActiveTerminalPath(path); });
}

// Resumed work shows in the pane: the tab whose terminal shows the folder becomes
// active, else the active tab's terminal is pinned there while its browser stays.
void WindowTerminal::bringResumedFolderOnScreen(const QString &path)
{
    if (!Settings::terminalEnabled.read(m_services.defaults))
        m_hooks.showTerminal();
    if (const App::BrowserTab *tab = m_tabs.tabForTerminalFolder(path))
        m_tabs.setActiveTabId(tab->id);
    else
        m_tabs.setActiveTerminalPath(path);
}

void WindowTerminal::offerResumeWork()
{
    m_pane->offerResumeWork(m_host->window(),
                            [this](const QString &path) { bringResumedFolderOnScreen(path); });
}

bool WindowTerminal::holdsSession(const QString &path) const
{
    return m_pane->holdsSession(path);
}

// A session is brought forward in the window that holds it; a folder no window has a
// terminal for opens in the window it was given in.
bool WindowTerminal::isSessionWindow(const QString &path, const QObject *givenIn) const
{
    if (holdsSession(path))
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool heldElsewhere = std::any_of(windows.begin(), windows.end(), [&](QWidget *w) {
        auto *view = w->findChild<ContentView *>();
        return view && &view->terminal() != this && view->terminal().holdsSession(path);
    });
    return !heldElsewhere && m_host->window() == givenIn;
}

TerminalPaneState WindowTerminal::paneState() const
{
    return {m_tabs.activeTab()->id, terminalFolder(), m_state.activeFolder()};
}

// Typing into the terminal needs the pane: it opens first. The text goes in as typed,
// without a line feed, so nothing runs before the user presses Return; text holding a
// control character is refused with a beep.
void WindowTerminal::sendText(const QVariant &object)
{
    if (object.metaType() != QMetaType::fromType<QString>() || !m_tabs.activeTab())
        return;
    if (!Settings::terminalEnabled.read(m_services.defaults))
        m_hooks.showTerminal();
    if (!m_pane->sendText(paneState(), object.toString()))
        m_services.sound.beep();
}

void WindowTerminal::clear()
{
    if (!Settings::terminalEnabled.read(m_services.defaults) || !m_tabs.activeTab())
        return;
    m_pane->clear(paneState());
}

} // namespace Window::Ui
