// The window-level commands: which of them this window carries out and how.
#include "ui/content_view.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/smart_folder.h"
#include "core/user_defaults.h"
#include "platform/sound.h"
#include "sidebar/ui/sidebar_view.h"
#include "ui/go_to_folder_dialog.h"
#include "ui/terminal_pane_controller.h"
#include "ui/window_settings.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace Window::Ui {

namespace Names = Core::Names;

// Every command below changes this window or types into it, so it acts only in the
// window the command was given in (or that its object names): with two windows open
// one command never acts twice. The tab commands are the window's tabs' own.
void ContentView::observeCommand(const QString &name,
                                 std::function<void(const Core::Notification &)> act)
{
    m_services.center->observe(
        name, this, [this, act = std::move(act)](const Core::Notification &notification) {
            if (App::windowShouldAct(notification, window()))
                act(notification);
        });
}

void ContentView::observeCommands()
{
    observeCommand(Names::tessalineGoToFolderPrompt,
                   [this](const Core::Notification &) { promptGoToFolder(); });
    observeCommand(Names::tessalineCommandPalette,
                   [this](const Core::Notification &) { showPalette(); });
    observeCommand(Names::tessalineToggleSidebar,
                   [this](const Core::Notification &) { toggleSidebar(); });
    observeCommand(Names::tessalineToggleTerminal,
                   [this](const Core::Notification &) { toggleTerminal(); });
    observeCommand(Names::tessalineToggleFocusTerminal, [this](const Core::Notification &) {
        m_pane->focus().command(App::FocusCommand::ToggleTerminalFocus);
    });
    observeCommand(Names::tessalineFocusLeftPane, [this](const Core::Notification &) {
        m_pane->focus().command(App::FocusCommand::FocusLeftPane);
    });
    observeCommand(Names::tessalineFocusRightPane, [this](const Core::Notification &) {
        m_pane->focus().command(App::FocusCommand::FocusRightPane);
    });
    // A session is brought forward in the window that holds it; a folder no window has
    // a terminal for opens in the front window.
    m_services.center->observe(
        Names::tessalineActivateTerminalSession, this, [this](const Core::Notification &n) {
            const auto ref = Core::notificationObject<Core::TerminalSessionRef>(n.object);
            if (ref && isSessionWindow(ref->path, n.givenIn()))
                activateTerminalSession(ref->path);
        });
    // Every window's tabs follow folders moved or renamed on disk, and a tab whose
    // folder went away says so.
    m_services.center->observe(
        Names::tessalineItemsMoved, this, [this](const Core::Notification &n) {
            if (const auto moves = Core::notificationObject<Core::ItemMoves>(n.object))
                m_tabs->followMoves(*moves);
        });
    for (const QString &name : {Names::tessalineFilesChanged, Names::tessalineWatchedFolderChanged})
        m_services.center->observe(name, this,
                                   [this](const Core::Notification &) { refreshTabContent(); });
    observeCommand(Names::tessalineSendTextToTerminal,
                   [this](const Core::Notification &n) { sendTextToTerminal(n.object); });
    observeCommand(Names::tessalineClearTerminal,
                   [this](const Core::Notification &) { clearTerminal(); });
    observeCommand(Names::tessalineToggleRecentFiles, [this](const Core::Notification &) {
        m_sidebarView->toggleRecentFilesExpanded();
    });
    observeCommand(Names::tessalineRunSmartSearch, [this](const Core::Notification &n) {
        if (const auto folder = Core::notificationObject<Core::SmartFolder>(n.object))
            runSmartFolder(*folder);
    });
}

// The search itself belongs to the browser: every browser observes tessalineApplySearch
// and the one showing the scope folder puts the query into its search field. It is
// posted on the next turn, once the active tab shows the scope folder.
void ContentView::runSmartFolder(const Core::SmartFolder &folder)
{
    openDirectory(folder.scopePath);
    QTimer::singleShot(0, this, [this, folder] {
        m_services.center->post(Names::tessalineApplySearch, QVariant::fromValue(folder));
    });
}

// The reveals wait by folder: opening the tabs makes only the last one's browser, and
// each other tab's browser takes its own when that tab is first shown. A new request
// replaces what an earlier one left untaken.
void ContentView::showTabs(const QList<App::ShowTab> &tabs, bool showInfo)
{
    m_reveals.clear();
    QStringList folders;
    for (const App::ShowTab &tab : tabs) {
        folders.append(tab.folder);
        const bool info = showInfo && folders.size() == 1;
        if (!tab.selection.isEmpty() || info)
            m_reveals.insert(tab.folder, {tab.selection, info});
    }
    m_tabs->openTabs(folders);
}

void ContentView::promptGoToFolder()
{
    QPointer<GoToFolderDialog> dialog = new GoToFolderDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (m_state->goToEnteredPath(dialog->enteredPath()) ==
            App::MainWindowState::GoTo::NotAFolder)
            m_services.sound->beep();
    });
    dialog->open();
}

void ContentView::reloadFolder()
{
    const App::BrowserTab *active = m_tabs->activeTab();
    if (const auto folder = active ? m_state->shownFolder(*active) : std::nullopt)
        m_services.center->post(Names::tessalineWatchedFolderChanged,
                                Core::standardizedPath(*folder));
}

// The active tab's terminal folder, else the home folder.
QString ContentView::terminalFolder() const
{
    const App::BrowserTab *active = m_tabs->activeTab();
    const auto folder = active ? active->terminalFolder() : std::nullopt;
    return folder.value_or(m_state->activeFolder());
}

void ContentView::activateTerminalSession(const QString &path)
{
    // A click on a notification comes from outside: the window comes to the front.
    window()->raise();
    window()->activateWindow();
    if (!Settings::terminalEnabled.read(*m_services.defaults))
        showTerminal();
    if (const App::BrowserTab *tab = m_tabs->tabForTerminalFolder(path)) {
        m_tabs->setActiveTabId(tab->id);
        return;
    }
    // No tab shows that session: the active tab opens its folder and its terminal is
    // pinned there in any case.
    openDirectory(path);
    m_tabs->setActiveTerminalPath(path);
}

// Resumed work shows in the pane: the tab whose terminal shows the folder becomes
// active, else the active tab's terminal is pinned there while its browser stays.
void ContentView::bringResumedFolderOnScreen(const QString &path)
{
    if (!Settings::terminalEnabled.read(*m_services.defaults))
        showTerminal();
    if (const App::BrowserTab *tab = m_tabs->tabForTerminalFolder(path))
        m_tabs->setActiveTabId(tab->id);
    else
        m_tabs->setActiveTerminalPath(path);
}

bool ContentView::holdsTerminalSession(const QString &path) const
{
    return m_terminal.holdsSession && m_terminal.holdsSession(path);
}

bool ContentView::isSessionWindow(const QString &path, const QObject *givenIn) const
{
    if (holdsTerminalSession(path))
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool heldElsewhere = std::any_of(windows.begin(), windows.end(), [&](QWidget *w) {
        const auto *view = w->findChild<ContentView *>();
        return view && view != this && view->holdsTerminalSession(path);
    });
    return !heldElsewhere && window() == givenIn;
}

TerminalPaneState ContentView::terminalPaneState() const
{
    return {m_tabs->activeTab()->id, terminalFolder(), m_state->activeFolder()};
}

// Typing into the terminal needs the pane: it opens first. The text goes in as typed,
// without a line feed, so nothing runs before the user presses Return; text holding a
// control character is refused with a beep.
void ContentView::sendTextToTerminal(const QVariant &object)
{
    if (object.metaType() != QMetaType::fromType<QString>() || !m_tabs->activeTab())
        return;
    if (!Settings::terminalEnabled.read(*m_services.defaults))
        showTerminal();
    if (m_terminal.sendText && !m_terminal.sendText(terminalPaneState(), object.toString()))
        m_services.sound->beep();
}

void ContentView::clearTerminal()
{
    if (!Settings::terminalEnabled.read(*m_services.defaults) || !m_tabs->activeTab())
        return;
    if (m_terminal.clear)
        m_terminal.clear(terminalPaneState());
}

} // namespace Window::Ui
