#pragma once

#include "app/browser_tabs_model.h"
#include "app/main_window_state.h"
#include "app/show_plan.h"
#include "app/terminal_activity.h"
#include "window/app_services.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class QSplitter;
class QStackedWidget;
class QFrame;

namespace Core {
class FileIconCache;
class FileOperationQueue;
struct Notification;
struct SmartFolder;
} // namespace Core

namespace Palette {
class FolderSearcher;
class PaletteUsageStore;
struct PaletteActions;
namespace Ui {
class PaletteOverlay;
}
} // namespace Palette

namespace Sidebar {
class SidebarDialogs;
namespace Ui {
class SidebarView;
}
} // namespace Sidebar

namespace Window::Ui {

class FolderLauncher;
class MissingFolderPage;
class SidebarColumn;
class TabDrops;
class TabStrip;
class TerminalPaneController;
class VolumesSection;
class WindowTabs;
class WindowToolbar;

// The root of one main window: the sidebar column beside the detail column, which
// holds the toolbar, the tab strip (from two tabs on) and the active tab's browser or
// folder launcher, with the terminal pane on the right while the terminal is on. It
// reads the window's tabs model and decisions, owns its terminal sessions, carries out
// the window-level commands meant for its window that concern its parts, and
// translates the models into widgets. The terminal pane's placement and focus and the
// drops on the tab strip are the work of its TerminalPaneController and TabDrops.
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
    QWidget *terminalPane() const { return m_terminalPane; }
    QWidget *tabContent() const;
    TerminalPaneController &terminalPaneController() { return *m_pane; }
    TabDrops &tabDrops() { return *m_drops; }
    // The window's file operations, run one batch at a time off the main thread.
    Core::FileOperationQueue &fileOperations() { return *m_operations; }
    // The programs running in this window's terminals, which closing it would end.
    QList<App::RunningProgram> runningPrograms() const { return m_sessions->runningPrograms(); }

    // Shows a folder in the active tab; beeps for a path that is not a folder.
    void openDirectory(const QString &path);
    // Opens a tab for each folder after the active tab, the last one active; each
    // selects its items once they are listed, and the first opens their Get Info sheet
    // when `showInfo` is set.
    void showTabs(const QList<App::ShowTab> &tabs, bool showInfo);
    void closeTabOrWindow(const QUuid &id);
    void showTerminal();
    void toggleTerminal();
    // Given an entry that named no folder, the prompt comes back with it and says so.
    void promptGoToFolder(const std::optional<QString> &missing = std::nullopt);
    // Opens the command palette over this window's content; nothing while it is open.
    void showPalette();
    // Lists the active tab's folder again, as if the folder watcher had reported it.
    void reloadFolder();
    void toggleSidebar();
    void refreshVolumes();
    // The cloud locations and the notes vaults are read again when the window is first
    // shown and whenever the application becomes active.
    void refreshCloudLocations();
    void reloadVaults();
    Sidebar::Ui::SidebarView &sidebarView() { return *m_sidebarView; }
    // Shows the saved search's folder in the active tab, then hands the search to the
    // browser showing it.
    void runSmartFolder(const Core::SmartFolder &folder);
    // Asks for folders and registers them in the category; the active tab then shows
    // the first registered folder when it has none.
    void addRegisteredFolders(const QUuid &category);

Q_SIGNALS:
    // The last tab was closed: the window closes instead.
    void closeWindowRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildLayout();
    QWidget *buildBrowserColumn();
    void connectModels();
    void observeCommands();
    void observeCommand(const QString &name, std::function<void(const Core::Notification &)> act);
    void handleCommandForThisWindow(const QString &name, const Core::Notification &notification);

    void applyThemeColors();
    void refreshTabs();
    void refreshTabContent();
    std::optional<QString> refreshBrowser();
    MissingFolderPage *missingFolderPage();
    void dropBrowser();
    void refreshToolbarAndTitle();
    void refreshTerminalPane();
    void makePaneController();
    void makeTabDrops();
    // Queues a move (or for Qt::CopyAction a copy) of dropped items; answers how many
    // items are to go.
    int moveInBatch(const QStringList &paths, const QString &destination, Qt::DropAction action);
    void makeSidebar();
    BrowserViewContext browserContext(const App::BrowserTab &tab,
                                      const Core::RegisteredDirectory &root);

    Palette::PaletteActions paletteActions();
    void typeIntoTerminal(const QString &text);

    void activateTerminalSession(const QString &path);
    void bringResumedFolderOnScreen(const QString &path);
    void sendTextToTerminal(const QVariant &object);
    QString terminalFolder() const;
    // What the pane shows for the active tab; only while a tab is active.
    TerminalPaneState terminalPaneState() const;
    void clearTerminal();
    void releaseClosedTabSessions();
    bool holdsTerminalSession(const QString &path) const;
    // Whether this window brings the session of the path forward.
    bool isSessionWindow(const QString &path, const QObject *givenIn) const;

    AppServices m_services;
    Core::FileOperationQueue *m_operations;
    App::BrowserTabsModel *m_tabs;
    App::MainWindowState *m_state;
    std::unique_ptr<App::TerminalActivitySource> m_sessions;

    QSplitter *m_columns = nullptr;
    SidebarColumn *m_sidebar = nullptr;
    Sidebar::Ui::SidebarView *m_sidebarView = nullptr;
    std::unique_ptr<Sidebar::SidebarDialogs> m_ownSidebarDialogs;
    std::unique_ptr<Core::FileIconCache> m_fileIcons;
    VolumesSection *m_volumes = nullptr;
    QSplitter *m_detail = nullptr;
    QWidget *m_browserColumn = nullptr;
    WindowToolbar *m_toolbar = nullptr;
    TabStrip *m_tabStrip = nullptr;
    QFrame *m_tabDivider = nullptr;
    QStackedWidget *m_tabContent = nullptr;
    FolderLauncher *m_launcher = nullptr;
    // Made when a tab's folder is first found missing.
    MissingFolderPage *m_missingFolder = nullptr;
    QPointer<QWidget> m_browser;
    std::optional<QUuid> m_browserTabId;
    std::optional<QUuid> m_browserRootId;
    // The root's path the browser was made for: a renamed root gets a fresh browser.
    QString m_browserRootPath;
    // What the tabs that showTabs opened are to select, by folder, until each tab's
    // browser takes it.
    struct Reveal
    {
        QStringList paths;
        bool showInfo = false;
    };
    QHash<QString, Reveal> m_reveals;
    QWidget *m_terminalPane = nullptr;
    TerminalPaneHandle m_terminal;
    // The tab list the session store last heard of.
    QList<QUuid> m_tabIds;

    TerminalPaneController *m_pane = nullptr;
    TabDrops *m_drops = nullptr;
    std::unique_ptr<FolderChooser> m_ownFolderChooser;

    bool m_sidebarHidden = false;
    bool m_painted = false;

    QPointer<Palette::Ui::PaletteOverlay> m_palette;
    std::unique_ptr<Palette::PaletteUsageStore> m_ownPaletteUsage;
    std::unique_ptr<Palette::FolderSearcher> m_ownFolderSearcher;
};

} // namespace Window::Ui
