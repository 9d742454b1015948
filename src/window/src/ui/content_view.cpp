#include "ui/content_view.h"

#include "app/window_geometry.h"
#include "core/app_theme.h"
#include "core/background_pool.h"
#include "core/file_operation_queue.h"
#include "core/file_ops.h"
#include "core/folder_watcher.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/opening.h"
#include "core/sibling_app.h"
#include "core/stale_partials.h"
#include "core/tab_chrome.h"
#include "core/user_defaults.h"
#include "palette/folder_searcher.h"
#include "palette/palette_usage_store.h"
#include "palette/ui/palette_overlay.h"
#include "platform/appearance.h"
#include "platform/desktop_apps.h"
#include "platform/file_system.h"
#include "platform/sound.h"
#include "platform/volumes.h"
#include "platform/workspace.h"
#include "remote_server/remote_server.h"
#include "sidebar/cloud_status.h"
#include "sidebar/directory_store.h"
#include "sidebar/obsidian_vaults.h"
#include "sidebar/sidebar_dialogs.h"
#include "sidebar/ui/sidebar_view.h"
#include "ui/edit_commands.h"
#include "ui/folder_launcher.h"
#include "ui/key_monitor_filter.h"
#include "ui/missing_folder_page.h"
#include "ui/operation_row.h"
#include "ui/shared_icon_style.h"
#include "ui/sidebar_column.h"
#include "ui/tab_drops.h"
#include "ui/tab_strip.h"
#include "ui/terminal_pane_controller.h"
#include "ui/volumes_section.h"
#include "ui/window_settings.h"
#include "ui/window_toolbar.h"
#include "window/browser_part.h"
#include "window/folder_chooser.h"
#include "window/window_tabs.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QSplitter>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <mutex>
#include <utility>

namespace Window::Ui {

namespace {

// Long enough for a large folder's rows to be painted after the window's first paint,
// and far shorter than the time before anyone presses Space in a new window.
constexpr auto previewPreparationDelay = std::chrono::milliseconds(300);

QString newTabTitle()
{
    return Core::localizedText(QStringLiteral("新しいタブ"), QStringLiteral("New Tab"));
}

// What runs of the program that were killed left half written goes once per start, on a
// worker, once the first window is on the screen. The worker has a file system of its
// own, so that it needs nothing the windows own.
void removeStalePartialsOnce()
{
    static std::once_flag started;
    std::call_once(started, [] {
        Core::backgroundPool().start(
            [] { Core::removeStalePartials(*Platform::makeLocalFileSystem()); });
    });
}

} // namespace

ContentView::ContentView(const AppServices &services, WindowTabs &windowTabs, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_operations(new Core::FileOperationQueue(Core::FileOperationQueue::threadRunner(),
                                                services.windowClock(), this)),
      m_tabs(&windowTabs.model()), m_state(&windowTabs.state()),
      m_sessions(services.parts.makeTerminalSessions())
{
    Q_ASSERT(services.defaults && services.directories && services.parts.makeTerminalPane);
    setObjectName(QStringLiteral("contentView"));
    if (!m_services.parts.makeBrowserView)
        m_services.parts.makeBrowserView = browserMaker(m_services);
    m_tabs->setFolderBusyPredicate([sessions = m_sessions.get()](const QString &folder) {
        return sessions->isFolderBusy(folder);
    });
    KeyMonitorFilter::install({m_services.parts.isPreviewVisible, m_services.parts.closePreview});
    // The shown folder's browser comes first, so that its folder is read while the rest
    // of the window is made; it is placed in the window with the tab content below.
    refreshBrowser();
    buildLayout();
    makePaneController();
    makeTabDrops();
    connectModels();
    observeCommands();
    new EditCommands(*this, *m_services.center, this);
    refreshTabs();
    refreshTabContent();
    refreshToolbarAndTitle();
    m_pane->applyLayout();
}

ContentView::~ContentView() = default;

void ContentView::buildLayout()
{
    m_columns = new QSplitter(Qt::Horizontal, this);
    m_columns->setObjectName(QStringLiteral("columns"));
    m_columns->setChildrenCollapsible(false);
    m_columns->setHandleWidth(1);
    makeSidebar();
    m_columns->addWidget(m_sidebar);

    m_detail = new QSplitter(Qt::Horizontal);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setChildrenCollapsible(false);
    m_detail->setHandleWidth(1);
    m_browserColumn = buildBrowserColumn();
    m_browserColumn->setMinimumWidth(App::minimumBrowserWidth);
    m_detail->addWidget(m_browserColumn);
    m_terminal = m_services.parts.makeTerminalPane(this, *m_sessions, [this] {
        m_tabs->setActiveTerminalPath(Core::standardizedPath(m_state->activeFolder()));
    });
    m_terminalPane = m_terminal.widget;
    m_terminalPane->setMinimumWidth(App::minimumTerminalPaneWidth);
    m_terminalPane->hide();
    m_detail->addWidget(m_terminalPane);
    // The browser takes every change of the window's width; the pane keeps its own.
    m_detail->setStretchFactor(0, 1);
    m_detail->setStretchFactor(1, 0);
    m_columns->addWidget(m_detail);
    m_columns->setStretchFactor(0, 0);
    m_columns->setStretchFactor(1, 1);
    m_columns->setSizes({220, 980});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_columns);
}

void ContentView::makeSidebar()
{
    if (!m_services.sidebarDialogs)
        m_ownSidebarDialogs = std::make_unique<Sidebar::StandardSidebarDialogs>();
    Sidebar::SidebarEnvironment env;
    env.directories = m_services.directories;
    env.tabs = m_tabs;
    env.defaults = m_services.defaults;
    env.pinned = m_services.pinnedFiles;
    env.shelf = m_services.shelf;
    env.recentFiles = m_services.recentFiles;
    env.recentDirectories = m_services.recentDirectories;
    env.smartFolders = m_services.smartFolders;
    env.center = m_services.center;
    env.vaults = m_services.vaults;
    m_fileIcons = std::make_unique<Core::FileIconCache>(*m_services.workspace);
    env.fileIcons = m_fileIcons.get();
    env.dialogs = m_services.sidebarDialogs ? m_services.sidebarDialogs : m_ownSidebarDialogs.get();
    // Files dropped on a folder row move with the application's file operations, which
    // never replace an existing item.
    env.mover.canMove = [services = m_services](const QStringList &items, const QString &folder) {
        Core::FileOps ops(
            {*services.fileSystem, *services.trash, services.moveDestinations, services.center});
        return ops.canMoveItems(items, folder);
    };
    // The items move as one batch of the window; a failure beeps when it is done.
    env.mover.move = [this](const QStringList &items, const QString &folder) {
        return moveInBatch(items, folder, Qt::MoveAction);
    };
    env.mover.copy = [this](const QStringList &items, const QString &folder) {
        return moveInBatch(items, folder, Qt::CopyAction);
    };
    env.clock = m_services.windowClock();
    env.chooseFolders = [this](QWidget *parent, const Sidebar::FolderRequest &request) {
        if (!m_services.folderChooser && !m_ownFolderChooser)
            m_ownFolderChooser = std::make_unique<DialogFolderChooser>();
        FolderChooser &chooser =
            m_services.folderChooser ? *m_services.folderChooser : *m_ownFolderChooser;
        return chooser.chooseFolders(parent,
                                     {request.message, request.prompt, request.startFolder, true});
    };
    env.openDirectory = [this](const QString &path) { openDirectory(path); };
    env.openFile = [workspace = m_services.workspace](const QString &path) {
        workspace->openUrl(QUrl::fromLocalFile(path));
    };
    env.reveal = [workspace = m_services.workspace](const QString &path) {
        workspace->reveal({path});
    };
    env.openInObsidian = [services = m_services](const QString &path) {
        if (!Core::openInObsidian(*services.workspace, path))
            services.sound->beep();
    };
    env.obsidianAppIcon = [] { return Platform::urlSchemeHandlerIcon(QStringLiteral("obsidian")); };
    env.isSiblingAppInstalled = &Core::SiblingApp::isInstalled;
    env.openInSiblingApp = &Core::SiblingApp::openFolder;
    if (m_services.folderWatchHub)
        env.makeFolderWatcher = [services = m_services] {
            return std::make_unique<Core::DirectoryWatcher>(
                *services.folderWatchHub, *services.center, services.windowClock(),
                services.fileSystem);
        };
    m_sidebarView = new Sidebar::Ui::SidebarView(std::move(env));
    m_volumes = new VolumesSection(*m_services.volumes, *m_services.defaults, *m_services.sound);
    connect(m_volumes, &VolumesSection::revealRequested, this,
            [this](const QString &root) { m_services.workspace->reveal({root}); });
    m_sidebarView->setVolumesSection(m_volumes);
    m_sidebar = new SidebarColumn(m_sidebarView);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    return;
                refreshCloudLocations();
                reloadVaults();
            });
}

void ContentView::refreshCloudLocations()
{
    m_sidebarView->setCloudLocations(Sidebar::CloudStatus::locations(QDir::homePath()));
}

void ContentView::reloadVaults()
{
    if (m_services.vaults)
        m_services.vaults->reload();
}

void ContentView::makePaneController()
{
    TerminalPaneController::Hooks hooks;
    hooks.hasActiveTab = [this] { return m_tabs->activeTab() != nullptr; };
    hooks.refreshPane = [this] { refreshTerminalPane(); };
    m_pane = new TerminalPaneController(
        PaneSides{this, m_browserColumn, m_tabContent, m_terminalPane}, *m_detail,
        *m_services.defaults, m_services.windowClock(), std::move(hooks), this);
}

int ContentView::moveInBatch(const QStringList &paths, const QString &destination,
                             Qt::DropAction action)
{
    Q_ASSERT(action == Qt::MoveAction || action == Qt::CopyAction);
    // Each item moves on its own; the rest go on past one that fails, which beeps. A
    // copy leaves out what a move would leave out: items already there, and folders
    // asked into themselves.
    auto ops = std::make_shared<Core::FileOps>(Core::FileOps::Services{
        *m_services.fileSystem, *m_services.trash, m_services.moveDestinations, m_services.center});
    const QStringList movable = ops->movableItems(paths, destination);
    if (movable.isEmpty())
        return 0;
    const bool copies = action == Qt::CopyAction;
    Core::enqueueBatch<QString>(
        *m_operations,
        copies ? Core::FileOperationQueue::Kind::Copy : Core::FileOperationQueue::Kind::Move,
        [ops, movable, destination, copies](Core::OperationProgress &progress) {
            return copies ? ops->copyItems(movable, destination, &progress)
                          : ops->moveItems(movable, destination, &progress);
        },
        [sound = m_services.sound](const Core::BatchOutcome<QString> &outcome) {
            if (outcome.hasFailures() && sound)
                sound->beep();
        });
    return int(movable.size());
}

void ContentView::makeTabDrops()
{
    auto dropFolder = [state = m_state](const App::BrowserTab &tab) {
        return state->dropFolder(tab);
    };
    auto moveItems = [this](const QStringList &paths, const QString &destination,
                            Qt::DropAction action) {
        return moveInBatch(paths, destination, action);
    };
    m_drops = new TabDrops(*m_tabs, std::move(dropFolder), std::move(moveItems),
                           m_services.windowClock(), this);
}

QWidget *ContentView::buildBrowserColumn()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("browserColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new WindowToolbar(*m_services.defaults, *m_services.center);
    layout->addWidget(m_toolbar);
    m_tabStrip = new TabStrip;
    m_tabStrip->setObjectName(QStringLiteral("tabStrip"));
    layout->addWidget(m_tabStrip);
    m_tabDivider = new QFrame;
    m_tabDivider->setFrameShape(QFrame::HLine);
    m_tabDivider->setFrameShadow(QFrame::Plain);
    m_tabDivider->setForegroundRole(QPalette::Mid);
    layout->addWidget(m_tabDivider);
    m_tabContent = new QStackedWidget;
    // The browser made ahead is the first page, so that the launcher behind it is never
    // shown and makes nothing.
    if (m_browser)
        m_tabContent->addWidget(m_browser);
    m_launcher = new FolderLauncher(*m_services.directories, *m_services.workspace);
    m_tabContent->addWidget(m_launcher);
    layout->addWidget(m_tabContent, 1);
    layout->addWidget(new OperationRow(*m_operations, m_services.windowClock()));
    return column;
}

void ContentView::connectModels()
{
    connect(m_tabs, &App::BrowserTabsModel::tabsChanged, this, [this] {
        refreshTabs();
        refreshTabContent();
        refreshToolbarAndTitle();
        refreshTerminalPane();
        releaseClosedTabSessions();
    });
    connect(m_tabs, &App::BrowserTabsModel::activeTabChanged, this, [this] {
        refreshTabs();
        refreshTabContent();
        refreshToolbarAndTitle();
        m_pane->applyLayout();
        m_pane->focus().refreshSoon();
    });
    connect(m_services.directories, &Sidebar::DirectoryStore::categoriesChanged, this, [this] {
        refreshTabs();
        refreshTabContent();
        refreshToolbarAndTitle();
    });
    connect(m_sessions.get(), &App::TerminalActivitySource::activitiesChanged, this,
            &ContentView::refreshTabs);
    if (m_services.theme)
        connect(m_services.theme, &Core::AppTheme::presetIDChanged, this,
                &ContentView::applyThemeColors);
    applyThemeColors();

    m_services.defaults->observe(Settings::terminalEnabled.name(), this,
                                 [this] { m_pane->applyLayout(); });
    m_tabStrip->setPulseUnreadIcon(Settings::terminalPulseUnreadIcon.read(*m_services.defaults));
    m_services.defaults->observe(Settings::terminalPulseUnreadIcon.name(), this, [this] {
        m_tabStrip->setPulseUnreadIcon(
            Settings::terminalPulseUnreadIcon.read(*m_services.defaults));
    });

    connect(m_tabStrip, &TabStrip::tabSelected, this,
            [this](const QUuid &id) { m_tabs->setActiveTabId(id); });
    connect(m_tabStrip, &TabStrip::tabCloseRequested, this, &ContentView::closeTabOrWindow);
    connect(m_tabStrip, &TabStrip::newTabRequested, this, [this] { m_tabs->newTab(); });
    connect(m_tabStrip, &TabStrip::dragEnteredTab, m_drops, &TabDrops::dragEntered);
    connect(m_tabStrip, &TabStrip::dragLeftTab, m_drops, &TabDrops::dragLeft);
    m_tabStrip->setDropHandler(
        [drops = m_drops](const QUuid &id, const QList<QUrl> &urls, Qt::DropAction action) {
            return drops->drop(id, urls, action);
        });
    connect(m_drops, &TabDrops::changed, this, &ContentView::refreshTabs);

    connect(
        m_launcher, &FolderLauncher::folderChosen, this,
        [this](const Core::RegisteredDirectory &folder) { m_tabs->showRegisteredFolder(folder); });
    connect(m_launcher, &FolderLauncher::addFolderRequested, this,
            &ContentView::addRegisteredFolders);
    connect(m_volumes, &VolumesSection::openRequested, this, &ContentView::openDirectory);
    connect(m_toolbar, &WindowToolbar::revealRequested, this, [this] {
        const App::BrowserTab *active = m_tabs->activeTab();
        if (const auto folder = active ? m_state->shownFolder(*active) : std::nullopt)
            m_services.workspace->reveal({*folder});
    });
}

// The strip's colours follow the colour preset, else the default greys of the light or
// dark appearance in use.
void ContentView::applyThemeColors()
{
    const QPalette &pal = palette();
    const bool dark = Platform::isDark(pal);
    const auto preset = m_services.theme ? m_services.theme->preset() : std::nullopt;
    TabStripColors colors;
    colors.dark = dark;
    colors.bar = preset ? preset->base : Core::TabChrome::barBackground(dark);
    colors.tab = preset ? preset->surface : Core::TabChrome::tabBackground(dark);
    colors.hover = m_services.theme ? m_services.theme->raisedSurface(dark)
                                    : Core::TabChrome::hoverBackground(dark);
    colors.active = m_services.theme ? m_services.theme->raisedBorder(dark)
                                     : Core::TabChrome::activeBackground(dark);
    if (preset) {
        QColor accent = preset->accent;
        accent.setAlphaF(0.5f);
        colors.activeBorder = accent;
        colors.dropOutline = preset->accent;
    } else {
        colors.activeBorder = Core::TabChrome::hairline(dark);
        colors.dropOutline = pal.color(QPalette::Highlight);
    }
    colors.text = pal.color(QPalette::WindowText);
    colors.secondaryText = pal.color(QPalette::PlaceholderText);
    m_tabStrip->setColors(colors);

    QPalette launcher = m_launcher->palette();
    launcher.setColor(QPalette::Base, preset ? preset->surface : pal.color(QPalette::Base));
    m_launcher->setPalette(launcher);
}

void ContentView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyThemeColors();
    } else if (event->type() == QEvent::LanguageChange) {
        refreshTabs();
        refreshTerminalPane();
        m_launcher->rebuild();
    }
    QWidget::changeEvent(event);
}

QWidget *ContentView::tabContent() const
{
    return m_tabContent->currentWidget();
}

void ContentView::refreshTabs()
{
    QList<TabStripItem> items;
    const auto active = m_tabs->activeTabId();
    for (const App::BrowserTab &tab : m_tabs->tabs()) {
        const auto key = m_state->terminalKey(tab);
        items.append({tab.id, m_state->tabTitle(tab).value_or(newTabTitle()),
                      App::MainWindowState::tabHelp(tab), active == tab.id,
                      m_drops->dropTarget() == tab.id,
                      key ? m_sessions->activity(*key) : App::TerminalActivity::Idle});
    }
    m_tabStrip->setItems(items);
    // A single tab needs no strip.
    const bool strip = items.size() >= 2;
    m_tabStrip->setVisible(strip);
    m_tabDivider->setVisible(strip);
}

void ContentView::refreshTabContent()
{
    const std::optional<QString> missing = refreshBrowser();
    if (m_browser) {
        if (m_tabContent->indexOf(m_browser) < 0)
            m_tabContent->addWidget(m_browser);
        m_tabContent->setCurrentWidget(m_browser);
        return;
    }
    if (!missing) {
        m_tabContent->setCurrentWidget(m_launcher);
        return;
    }
    MissingFolderPage *page = missingFolderPage();
    page->setFolder(*missing);
    m_tabContent->setCurrentWidget(page);
}

// The page is made on first need: even hidden behind the browser, the stack would
// measure its title, loading a font that nothing else in the window uses.
MissingFolderPage *ContentView::missingFolderPage()
{
    if (!m_missingFolder) {
        m_missingFolder = new MissingFolderPage;
        m_tabContent->addWidget(m_missingFolder);
    }
    return m_missingFolder;
}

// Makes the browser of the active tab, fresh for another tab or another root, without
// placing it; none when the tab has no folder or its folder is missing (answered).
std::optional<QString> ContentView::refreshBrowser()
{
    const App::BrowserTab *active = m_tabs->activeTab();
    const auto root = active ? m_state->rootOf(*active) : std::nullopt;
    const auto missing = active ? m_state->missingFolder(*active) : std::nullopt;
    if (!root || missing) {
        dropBrowser();
        m_browserTabId.reset();
        m_browserRootId.reset();
        return missing;
    }
    if (m_browser && m_browserTabId == active->id && m_browserRootId == root->id &&
        m_browserRootPath == root->path)
        return std::nullopt;
    dropBrowser();
    m_browser = m_services.parts.makeBrowserView(browserContext(*active, *root), nullptr);
    markFileList(m_browser);
    m_browserTabId = active->id;
    m_browserRootId = root->id;
    m_browserRootPath = root->path;
    return std::nullopt;
}

// The browser may be the one whose call led here (a rename of its own root, its
// watcher's report), so it goes once control is back in the event loop.
void ContentView::dropBrowser()
{
    if (!m_browser)
        return;
    m_tabContent->removeWidget(m_browser);
    m_browser->hide();
    m_browser->deleteLater();
    m_browser = nullptr;
}

BrowserViewContext ContentView::browserContext(const App::BrowserTab &tab,
                                               const Core::RegisteredDirectory &root)
{
    BrowserViewContext context;
    context.tabs = m_tabs;
    context.root = root;
    context.tabId = tab.id;
    const QUuid id = tab.id;
    const QString rootPath = root.path;
    context.currentFolder = [tabs = m_tabs, id, rootPath] {
        const App::BrowserTab *t = tabs->tab(id);
        return t && t->currentPath ? *t->currentPath : rootPath;
    };
    context.setCurrentFolder = [tabs = m_tabs, id](const QString &folder) {
        tabs->setCurrentPath(folder, id);
    };
    context.duplicateScope = tab.duplicateScope;
    context.folderSizeScope = tab.folderSizeScope;
    if (tab.currentPath) {
        const Reveal reveal = m_reveals.take(*tab.currentPath);
        context.reveal = reveal.paths;
        context.revealInfo = reveal.showInfo;
    }
    return context;
}

void ContentView::refreshToolbarAndTitle()
{
    m_toolbar->setState(m_state->toolbarState());
}

void ContentView::openDirectory(const QString &path)
{
    if (!m_state->openDirectory(path))
        m_services.sound->beep();
}

// The model keeps its last tab; closing it closes this window, never another one.
void ContentView::closeTabOrWindow(const QUuid &id)
{
    if (m_state->closeTab(id) == App::MainWindowState::CloseOutcome::CloseWindow)
        Q_EMIT closeWindowRequested();
}

void ContentView::toggleSidebar()
{
    m_sidebarHidden = !m_sidebarHidden;
    m_sidebar->setVisible(!m_sidebarHidden);
}

void ContentView::showTerminal()
{
    m_pane->showTerminal();
}

void ContentView::toggleTerminal()
{
    m_pane->toggleTerminal();
}

void ContentView::refreshTerminalPane()
{
    const App::BrowserTab *active = m_tabs->activeTab();
    if (!active || !m_terminalPane->isVisibleTo(this) || !m_terminal.show)
        return;
    m_terminal.show(terminalPaneState());
}

// The sessions of closed tabs end once their shell has nothing to do; a session with
// work keeps running and stays in the pane's list. Only a change of the tab list
// counts: a tab moving to another folder lets go of its session by itself.
void ContentView::releaseClosedTabSessions()
{
    QList<QUuid> ids;
    for (const App::BrowserTab &tab : m_tabs->tabs())
        ids.append(tab.id);
    if (ids == m_tabIds)
        return;
    m_tabIds = ids;
    if (m_terminal.keepTabs)
        m_terminal.keepTabs(QSet<QUuid>(ids.cbegin(), ids.cend()));
}

void ContentView::refreshVolumes()
{
    // Asking loads the desktop's volume services the first time, and loading a library
    // holds up every other thread's use of memory: before the window's first paint that
    // delays the paint, so the first paint asks instead.
    if (m_painted)
        m_volumes->refresh();
}

void ContentView::addRegisteredFolders(const QUuid &category)
{
    if (!m_services.folderChooser && !m_ownFolderChooser)
        m_ownFolderChooser = std::make_unique<DialogFolderChooser>();
    FolderChooser &chooser =
        m_services.folderChooser ? *m_services.folderChooser : *m_ownFolderChooser;
    const QStringList folders = chooser.chooseFolders(window(), registerFoldersRequest());
    if (folders.isEmpty())
        return;
    for (const QString &folder : folders)
        m_services.directories->addDirectory(folder, category);
    m_state->selectFirstRegisteredFolderIfNeeded();
}

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_pane->windowShown();
}

bool ContentView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() != QEvent::Paint || std::exchange(m_painted, true))
        return handled;
    // Once the paint is on the screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            removeStalePartialsOnce();
            m_volumes->refresh();
            if (auto *style = dynamic_cast<SharedIconStyle *>(QApplication::style()))
                style->loadImageFormatPlugins();
        },
        Qt::QueuedConnection);
    // The preview window is made ahead of the first Space, so that it opens at once, but
    // only a moment after the window's first paint: made sooner, it holds up that paint
    // or the shown folder's rows that follow it.
    if (m_services.parts.preparePreview)
        QTimer::singleShot(previewPreparationDelay, this,
                           [prepare = m_services.parts.preparePreview] { prepare(); });
    return handled;
}

App::MainWindowState::FirstShownSteps ContentView::firstShownSteps()
{
    App::MainWindowState::FirstShownSteps steps;
    steps.isFolderBusy = [sessions = m_sessions.get()](const QString &folder) {
        return sessions->isFolderBusy(folder);
    };
    steps.refreshVolumes = [this] { refreshVolumes(); };
    steps.refreshCloudLocations = [this] { refreshCloudLocations(); };
    steps.reloadVaults = [this] { reloadVaults(); };
    // Every window's session store joins the terminals remote access serves; the
    // terminal subsystem's store is also its terminal source.
    steps.offerResumeWork = [this] {
        if (m_terminal.offerResumeWork)
            m_terminal.offerResumeWork(
                window(), [this](const QString &path) { bringResumedFolderOnScreen(path); });
    };
    if (m_services.remoteServer) {
        steps.connectRemoteServer = [this] {
            Remote::Server::connectRemoteServer(
                *m_services.remoteServer,
                dynamic_cast<Core::RemoteTerminalSource *>(m_sessions.get()), m_sessions.get());
        };
    }
    return steps;
}

} // namespace Window::Ui
