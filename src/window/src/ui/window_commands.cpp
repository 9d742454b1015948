#include "ui/window_commands.h"

#include "app/browser_tabs_model.h"
#include "app/main_window_state.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/smart_folder.h"
#include "platform/sound.h"
#include "sidebar/ui/sidebar_view.h"
#include "ui/content_view.h"
#include "ui/go_to_folder_dialog.h"
#include "ui/terminal_pane_controller.h"
#include "ui/window_terminal.h"

#include <QPointer>
#include <QTimer>

namespace Window::Ui {

namespace Names = Core::Names;

WindowCommands::WindowCommands(const AppServices &services, ContentView &view)
    : QObject(&view), m_services(services), m_view(view)
{
    observeCommands();
}

// Every command below changes this window or types into it, so it acts only in the
// window the command was given in (or that its object names): with two windows open
// one command never acts twice. The tab commands are the window's tabs' own.
void WindowCommands::observeCommand(const QString &name,
                                    std::function<void(const Core::Notification &)> act)
{
    m_services.center.observe(name, this,
                              [this, act = std::move(act)](const Core::Notification &notification) {
                                  if (notification.isFor(m_view.window()))
                                      act(notification);
                              });
}

void WindowCommands::observeCommands()
{
    observeCommand(Names::tessalineGoToFolderPrompt,
                   [this](const Core::Notification &) { promptGoToFolder(); });
    observeCommand(Names::tessalineCommandPalette,
                   [this](const Core::Notification &) { m_view.showPalette(); });
    observeCommand(Names::tessalineToggleSidebar,
                   [this](const Core::Notification &) { m_view.toggleSidebar(); });
    observeCommand(Names::tessalineToggleTerminal,
                   [this](const Core::Notification &) { m_view.toggleTerminal(); });
    observeCommand(Names::tessalineToggleFocusTerminal, [this](const Core::Notification &) {
        m_view.terminalPaneController().focus().command(App::FocusCommand::ToggleTerminalFocus);
    });
    observeCommand(Names::tessalineFocusLeftPane, [this](const Core::Notification &) {
        m_view.terminalPaneController().focus().command(App::FocusCommand::FocusLeftPane);
    });
    observeCommand(Names::tessalineFocusRightPane, [this](const Core::Notification &) {
        m_view.terminalPaneController().focus().command(App::FocusCommand::FocusRightPane);
    });
    // A session is brought forward in the window that holds it; a folder no window has
    // a terminal for opens in the front window.
    m_services.center.observe(
        Names::tessalineActivateTerminalSession, this, [this](const Core::Notification &n) {
            const auto ref = Core::notificationObject<Core::TerminalSessionRef>(n.object);
            if (ref && m_view.terminal().isSessionWindow(ref->path, n.givenIn()))
                m_view.terminal().activateSession(ref->path);
        });
    // Every window's tabs follow folders moved or renamed on disk, and a tab whose
    // folder went away says so.
    m_services.center.observe(
        Names::tessalineItemsMoved, this, [this](const Core::Notification &n) {
            if (const auto moves = Core::notificationObject<Core::ItemMoves>(n.object))
                m_view.tabs().followMoves(*moves);
        });
    for (const QString &name : {Names::tessalineFilesChanged, Names::tessalineWatchedFolderChanged})
        m_services.center.observe(
            name, this, [this](const Core::Notification &) { m_view.refreshTabContent(); });
    observeCommand(Names::tessalineSendTextToTerminal,
                   [this](const Core::Notification &n) { m_view.terminal().sendText(n.object); });
    observeCommand(Names::tessalineClearTerminal,
                   [this](const Core::Notification &) { m_view.terminal().clear(); });
    observeCommand(Names::tessalineReload, [this](const Core::Notification &) { reloadFolder(); });
    observeCommand(Names::tessalineToggleRecentFiles, [this](const Core::Notification &) {
        m_view.sidebarView().toggleRecentFilesExpanded();
    });
    observeCommand(Names::tessalineRunSmartSearch, [this](const Core::Notification &n) {
        if (const auto folder = Core::notificationObject<Core::SmartFolder>(n.object))
            runSmartFolder(*folder);
    });
}

// The search itself belongs to the browser: every browser observes tessalineApplySearch
// and the one showing the scope folder puts the query into its search field. It is
// posted on the next turn after the active tab shows the scope folder.
void WindowCommands::runSmartFolder(const Core::SmartFolder &folder)
{
    m_view.openDirectory(folder.scopePath, [self = QPointer(this), folder](bool isFolder) {
        if (!isFolder || !self)
            return;
        QTimer::singleShot(0, self, [self, folder] {
            self->m_services.center.post(Names::tessalineApplySearch, QVariant::fromValue(folder));
        });
    });
}

void WindowCommands::promptGoToFolder(const std::optional<QString> &missing)
{
    QPointer<GoToFolderDialog> dialog = new GoToFolderDialog(m_view.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (missing)
        dialog->showMissingFolder(*missing);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString entered = dialog->enteredPath();
        const std::optional<QString> folder = App::MainWindowState::enteredFolder(entered);
        if (!folder)
            return;
        // The answer comes from the disk, off the main thread; a path that is no folder
        // beeps and brings the prompt back with it.
        m_view.openDirectory(*folder, [self = QPointer(this), entered](bool isFolder) {
            if (!isFolder && self)
                self->promptGoToFolder(entered);
        });
    });
    dialog->open();
}

void WindowCommands::reloadFolder()
{
    const App::BrowserTab *active = m_view.tabs().activeTab();
    if (const auto folder = active ? m_view.state().shownFolder(*active) : std::nullopt)
        m_services.center.post(Names::tessalineWatchedFolderChanged,
                               Core::standardizedPath(*folder));
}

} // namespace Window::Ui
