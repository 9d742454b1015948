#pragma once

#include "app/browser_tabs_model.h"
#include "app/main_window_state.h"
#include "app/show_plan.h"
#include "app/terminal_activity.h"
#include "core/file_drop_planner.h"
#include "window/app_services.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class QSplitter;
class QFrame;

namespace Core {
class FileOperationQueue;
struct Notification;
} // namespace Core

namespace Sidebar {
namespace Ui {
class SidebarView;
}
} // namespace Sidebar

namespace Window::Ui {

class FolderLauncher;
class PaletteHost;
class TabContentStack;
class TabDrops;
class TabStrip;
class TerminalPaneController;
class WindowCommands;
class WindowSidebar;
class WindowTabs;
class WindowTerminal;
class WindowToolbar;

// The root of one main window, and the facade over its parts: the sidebar column beside
// the detail column, which holds the toolbar, the tab strip (from two tabs on) and the
// active tab's browser or folder launcher, with the terminal pane on the right while the
// terminal is on. It reads the window's tabs model and decisions and translates them
// into widgets; each other concern is the work of a part it owns: the sidebar column
// (WindowSidebar), the terminal sessions and what the commands do with them
// (WindowTerminal), the pane's placement and focus (TerminalPaneController), the drops
// on the tab strip (TabDrops), the window commands (WindowCommands) and the command
// palette (PaletteHost).
class ContentView : public QWidget
{
    Q_OBJECT
public:
    ContentView(const AppServices &services, WindowTabs &windowTabs, QWidget *parent = nullptr);
    ~ContentView() override;

    App::BrowserTabsModel &tabs() { return *m_tabs; }
    App::MainWindowState &state() { return *m_state; }
    // What the window's first showing does of this content's parts.
    App::MainWindowState::FirstShownSteps firstShownSteps();
    TabStrip *tabStrip() const { return m_tabStrip; }
    QWidget *terminalPane() const;
    QWidget *tabContent() const;
    TerminalPaneController &terminalPaneController() { return *m_pane; }
    TabDrops &tabDrops() { return *m_drops; }
    // The window's file operations, run one batch at a time off the main thread.
    Core::FileOperationQueue &fileOperations() { return *m_operations; }
    // The programs running in this window's terminals, which closing it would end.
    QList<App::RunningProgram> runningPrograms() const;
    // The window's terminals: its sessions, its pane and what the commands do with them.
    WindowTerminal &terminal() { return *m_terminal; }

    // Shows a folder in the active tab once the disk, asked off the main thread, says it
    // is one; beeps for a path that is not a folder. `answered` hears which it was.
    void openDirectory(const QString &path, std::function<void(bool isFolder)> answered = {});
    // Shows each folder in a tab, the one that shows it already or a new one after the
    // active tab, the last one active; each selects its items once they are listed, the
    // first opens their Get Info sheet when `showInfo` is set, and the last one's status
    // bar says `notice`.
    void showTabs(const QList<App::ShowTab> &tabs, bool showInfo, const QString &notice);
    // Says `text` in the status bar of the tab shown, when it shows a folder.
    void sayInStatusBar(const QString &text);
    void closeTabOrWindow(const QUuid &id);
    void showTerminal();
    void toggleTerminal();
    // Opens the command palette over this window's content; nothing while it is open.
    void showPalette();
    // Shows what the active tab is to show now: its browser, the launcher, or the page
    // of a missing folder.
    void refreshTabContent();
    void toggleSidebar();
    void refreshVolumes();
    // The cloud locations and the notes vaults are read again when the window is first
    // shown and whenever the application becomes active.
    void refreshCloudLocations();
    void reloadVaults();
    Sidebar::Ui::SidebarView &sidebarView();
    // Asks for folders and registers them in the category; the active tab then shows
    // the first registered folder when it has none.
    void addRegisteredFolders(const QUuid &category);

Q_SIGNALS:
    // The last tab was closed: the window closes instead.
    void closeWindowRequested();
    // The window's first paint and the rows of the browser it shows are on the screen:
    // work that waits for the page may start.
    void pageSettled();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildLayout();
    QWidget *buildBrowserColumn();
    void connectModels();

    void applyThemeColors();
    void refreshTabs();
    void refreshToolbarAndTitle();
    void makePaneController();
    void makeTabDrops();
    // Queues a move (or for Qt::CopyAction a copy) of those items that can go, once the
    // disk has said which; beeps when none can.
    void moveInBatch(const QStringList &paths, const QString &destination, Qt::DropAction action);
    // What a drop of files into a folder carries out, worked out off the main thread, and
    // the drop carried out (see Core::planFolderDrop).
    Core::FileDropPlanner::Plan folderDropPlan() const;
    void carryOutDrop(const Core::FolderDrop &drop, const QString &folder);
    void makeSidebar();
    // The application's chooser, else one of the window's own made on first use.
    FolderChooser &folderChooser();

    void makePaletteHost();

    AppServices m_services;
    Core::FileOperationQueue *m_operations;
    WindowTabs &m_windowTabs;
    App::BrowserTabsModel *m_tabs;
    App::MainWindowState *m_state;
    std::unique_ptr<WindowTerminal> m_terminal;

    QSplitter *m_columns = nullptr;
    WindowSidebar *m_sidebar = nullptr;
    QSplitter *m_detail = nullptr;
    QWidget *m_browserColumn = nullptr;
    WindowToolbar *m_toolbar = nullptr;
    TabStrip *m_tabStrip = nullptr;
    QFrame *m_tabDivider = nullptr;
    TabContentStack *m_tabContent = nullptr;
    FolderLauncher *m_launcher = nullptr;

    TerminalPaneController *m_pane = nullptr;
    WindowCommands *m_commands = nullptr;
    TabDrops *m_drops = nullptr;
    std::unique_ptr<FolderChooser> m_ownFolderChooser;

    void afterPageSettled();

    bool m_painted = false;
    // The work that waits for the first rows on the screen has started.
    bool m_settled = false;
    PaletteHost *m_palette = nullptr;
};

} // namespace Window::Ui
