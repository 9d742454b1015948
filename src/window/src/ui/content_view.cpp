#include "ui/content_view.h"

#include "app/window_geometry.h"
#include "browser/browser_services.h"
#include "browser/file_browser_view.h"
#include "core/app_theme.h"
#include "core/disk_questions.h"
#include "core/file_operation_queue.h"
#include "core/file_ops.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/tab_chrome.h"
#include "core/user_defaults.h"
#include "platform/appearance.h"
#include "platform/sound.h"
#include "platform/volumes.h"
#include "platform/workspace.h"
#include "remote_server/remote_server.h"
#include "sidebar/directory_store.h"
#include "sidebar/sidebar_list_rules.h"
#include "sidebar/ui/sidebar_view.h"
#include "ui/edit_commands.h"
#include "ui/folder_launcher.h"
#include "ui/key_monitor_filter.h"
#include "ui/operation_row.h"
#include "ui/palette_host.h"
#include "ui/shared_icon_style.h"
#include "ui/tab_content_stack.h"
#include "ui/tab_drops.h"
#include "ui/tab_strip.h"
#include "ui/terminal_pane_controller.h"
#include "ui/window_commands.h"
#include "ui/window_settings.h"
#include "ui/window_sidebar.h"
#include "ui/window_terminal.h"
#include "ui/window_toolbar.h"
#include "window/folder_chooser.h"
#include "window/location_checks.h"
#include "window/window_tabs.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QSplitter>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace Window::Ui {

namespace {

// Long enough for a large folder's rows to be painted after the window's first paint,
// and far shorter than the time before anyone presses Space in a new window.
constexpr auto previewPreparationDelay = std::chrono::milliseconds(300);
// The longest the work after the first paint waits for the shown folder's rows: a folder
// on a mount that does not answer never lists.
constexpr auto pageSettledWaitLimit = std::chrono::seconds(2);

// The palette's Ask AI entry gives the terminal the focus; its view may only be made on
// a later turn of the event loop.
constexpr int terminalFocusRetries = 5;

QString newTabTitle()
{
    return Core::localizedText(QStringLiteral("新しいタブ"), QStringLiteral("New Tab"));
}

} // namespace

ContentView::ContentView(const AppServices &services, WindowTabs &windowTabs, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_operations(new Core::FileOperationQueue(Core::FileOperationQueue::workRunner(),
                                                services.windowClock(), this)),
      m_windowTabs(windowTabs), m_tabs(&windowTabs.model()), m_state(&windowTabs.state()),
      m_terminal(std::make_unique<WindowTerminal>(
          services, windowTabs.model(), windowTabs.state(),
          WindowTerminal::Hooks{[this] { showTerminal(); },
                                [this](const QString &path, std::function<void(bool)> answered) {
                                    openDirectory(path, std::move(answered));
                                }},
          this))
{
    Q_ASSERT(services.directories && services.parts.makeTerminalPane &&
             services.parts.makeBrowserView);
    setObjectName(QStringLiteral("contentView"));
    m_tabs->setFolderBusyPredicate([sessions = &m_terminal->sessions()](const QString &folder) {
        return sessions->isFolderBusy(folder);
    });
    // The shown folder's browser comes first, so that its folder is read while the rest
    // of the window is made; it is placed in the window with the tab content below.
    m_tabContent = new TabContentStack(m_services, *m_tabs, *m_state, *m_operations);
    connect(m_tabContent, &TabContentStack::pageSettled, this, &ContentView::afterPageSettled);
    buildLayout();
    makePaneController();
    makeTabDrops();
    makePaletteHost();
    connectModels();
    m_commands = new WindowCommands(m_services, *this);
    new EditCommands(*this, m_services.center, this);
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
    m_columns->addWidget(m_sidebar->column());

    m_detail = new QSplitter(Qt::Horizontal);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setChildrenCollapsible(false);
    m_detail->setHandleWidth(1);
    m_browserColumn = buildBrowserColumn();
    m_browserColumn->setMinimumWidth(App::minimumBrowserWidth);
    m_detail->addWidget(m_browserColumn);
    m_detail->addWidget(m_terminal->makePane());
    // The pane is never squeezed below what shows a shell's prompt whole.
    m_terminal->pane()->setMinimumWidth(App::minimumTerminalPaneWidth);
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
    WindowSidebar::Hooks hooks;
    hooks.openDirectory = [this](const QString &path) { openDirectory(path); };
    hooks.moveItems = [this](const QStringList &items, const QString &folder,
                             Qt::DropAction action) {
        carryOutDrop({items, action, action}, folder);
        return int(items.size());
    };
    hooks.dropPlan = folderDropPlan();
    hooks.folderChooser = [this]() -> FolderChooser & { return folderChooser(); };
    m_sidebar = new WindowSidebar(m_services, *m_tabs, std::move(hooks), this);
}

FolderChooser &ContentView::folderChooser()
{
    if (m_services.folderChooser)
        return *m_services.folderChooser;
    if (!m_ownFolderChooser)
        m_ownFolderChooser = std::make_unique<DialogFolderChooser>();
    return *m_ownFolderChooser;
}

void ContentView::refreshCloudLocations()
{
    m_sidebar->refreshCloudLocations();
}

void ContentView::reloadVaults()
{
    m_sidebar->reloadVaults();
}

Sidebar::Ui::SidebarView &ContentView::sidebarView()
{
    return m_sidebar->view();
}

void ContentView::makePaneController()
{
    TerminalPaneController::Hooks hooks;
    hooks.hasActiveTab = [this] { return m_tabs->activeTab() != nullptr; };
    hooks.refreshPane = [this] { m_terminal->refreshPane(); };
    m_pane = new TerminalPaneController(
        PaneSides{this, m_browserColumn, m_tabContent, m_terminal->pane()}, *m_detail,
        m_services.defaults, m_services.windowClock(), std::move(hooks), this);
}

void ContentView::makePaletteHost()
{
    PaletteHost::Hooks hooks;
    hooks.openDirectory = [this](const QString &folder) { openDirectory(folder); };
    hooks.moveItems = [this](const QStringList &paths, const QString &folder) {
        moveInBatch(paths, folder, Qt::MoveAction);
    };
    hooks.focusTerminal = [this] { m_pane->focus().focusTerminal(terminalFocusRetries); };
    hooks.cloudLocations = [this] { return m_sidebar->view().cloudLocations(); };
    m_palette = new PaletteHost(m_services, *m_tabs, *m_state, std::move(hooks), this);
}

void ContentView::showPalette()
{
    m_palette->show();
}

void ContentView::moveInBatch(const QStringList &paths, const QString &destination,
                              Qt::DropAction action)
{
    Q_ASSERT(action == Qt::MoveAction || action == Qt::CopyAction);
    // Each item moves on its own; the rest go on past one that fails, which beeps. A
    // copy leaves out what a move would leave out: items already there, and folders
    // asked into themselves. Which those are is asked of the disk, off the main thread.
    auto ops = std::make_shared<Core::FileOps>(Core::FileOps::Services{
        m_services.fileSystem, m_services.trash, m_services.moveDestinations, &m_services.center});
    auto movable = std::make_shared<QStringList>();
    const auto refused = [this, destination] {
        sayInStatusBar(Browser::diskBusyText(destination));
        m_services.sound.beep();
    };
    const bool asked = Browser::readDiskOnWorker(
        destination, this,
        [ops, paths, destination, movable] { *movable = ops->movableItems(paths, destination); },
        [this, ops, movable, destination, copies = action == Qt::CopyAction] {
            if (movable->isEmpty())
                return m_services.sound.beep();
            Core::enqueueBatch<QString>(
                *m_operations,
                copies ? Core::FileOperationQueue::Kind::Copy
                       : Core::FileOperationQueue::Kind::Move,
                [ops, movable = *movable, destination, copies](Core::OperationProgress &progress) {
                    return copies ? ops->copyItems(movable, destination, &progress)
                                  : ops->moveItems(movable, destination, &progress);
                },
                [sound = &m_services.sound](const Core::BatchOutcome<QString> &outcome) {
                    if (outcome.hasFailures())
                        sound->beep();
                },
                Core::FailuresSaid::ByQueue, destination);
        },
        refused);
    if (!asked)
        refused();
}

void ContentView::makeTabDrops()
{
    auto dropFolder = [state = m_state](const App::BrowserTab &tab) {
        return state->dropFolder(tab);
    };
    // A drop refused only after it was taken (its answer was late) beeps, as a failed one.
    auto carryOut = [this](const Core::FolderDrop &drop, const QString &folder) {
        if (drop.isRefused())
            m_services.sound.beep();
        carryOutDrop(drop, folder);
    };
    m_drops = new TabDrops(*m_tabs, std::move(dropFolder), std::move(carryOut),
                           m_services.windowClock(), folderDropPlan(), &Browser::runOnWorker, this);
}

Core::FileDropPlanner::Plan ContentView::folderDropPlan() const
{
    auto ops = std::make_shared<Core::FileOps>(Core::FileOps::Services{
        m_services.fileSystem, m_services.trash, m_services.moveDestinations, &m_services.center});
    return [ops](const Core::DraggedFiles &files, const QString &folder, Qt::DropActions allowed,
                 std::stop_token stop) {
        return Core::planFolderDrop(*ops, files, folder, allowed, stop);
    };
}

// The items were found to go when the drop was answered; the batch skips any that can no
// longer go, and beeps after a failure.
void ContentView::carryOutDrop(const Core::FolderDrop &drop, const QString &folder)
{
    if (drop.isRefused())
        return;
    auto ops = std::make_shared<Core::FileOps>(Core::FileOps::Services{
        m_services.fileSystem, m_services.trash, m_services.moveDestinations, &m_services.center});
    const bool copies = drop.perform == Qt::CopyAction;
    Core::enqueueBatch<QString>(
        *m_operations,
        copies ? Core::FileOperationQueue::Kind::Copy : Core::FileOperationQueue::Kind::Move,
        [ops, items = drop.carried, folder, copies](Core::OperationProgress &progress) {
            return copies ? ops->copyItems(items, folder, &progress)
                          : ops->moveItems(items, folder, &progress);
        },
        [sound = &m_services.sound](const Core::BatchOutcome<QString> &outcome) {
            if (outcome.hasFailures())
                sound->beep();
        },
        Core::FailuresSaid::ByQueue, folder);
}

QWidget *ContentView::buildBrowserColumn()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("browserColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new WindowToolbar(m_services.defaults, m_services.center);
    layout->addWidget(m_toolbar);
    m_tabStrip = new TabStrip;
    m_tabStrip->setObjectName(QStringLiteral("tabStrip"));
    layout->addWidget(m_tabStrip);
    m_tabDivider = new QFrame;
    m_tabDivider->setFrameShape(QFrame::HLine);
    m_tabDivider->setFrameShadow(QFrame::Plain);
    m_tabDivider->setForegroundRole(QPalette::Mid);
    layout->addWidget(m_tabDivider);
    m_launcher = new FolderLauncher(*m_services.directories, Core::diskQuestionsOnWork());
    m_tabContent->addLauncher(m_launcher);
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
        m_terminal->refreshPane();
        m_terminal->releaseClosedTabSessions();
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
    connect(&m_terminal->sessions(), &App::TerminalActivitySource::activitiesChanged, this,
            &ContentView::refreshTabs);
    if (m_services.theme)
        connect(m_services.theme, &Core::AppTheme::presetIDChanged, this,
                &ContentView::applyThemeColors);
    applyThemeColors();

    m_services.defaults.observe(Settings::terminalEnabled.name(), this,
                                [this] { m_pane->applyLayout(); });
    m_tabStrip->setPulseUnreadIcon(Settings::terminalPulseUnreadIcon.read(m_services.defaults));
    m_services.defaults.observe(Settings::terminalPulseUnreadIcon.name(), this, [this] {
        m_tabStrip->setPulseUnreadIcon(Settings::terminalPulseUnreadIcon.read(m_services.defaults));
    });

    connect(m_tabStrip, &TabStrip::tabSelected, this,
            [this](const QUuid &id) { m_tabs->setActiveTabId(id); });
    connect(m_tabStrip, &TabStrip::tabCloseRequested, this, &ContentView::closeTabOrWindow);
    connect(m_tabStrip, &TabStrip::newTabRequested, this, [this] { m_tabs->newTab(); });
    connect(m_tabStrip, &TabStrip::tabMoveRequested, this,
            [this](const QUuid &id, int toIndex) { m_tabs->moveTab(id, toIndex); });
    connect(m_tabStrip, &TabStrip::dragEnteredTab, m_drops, &TabDrops::dragEntered);
    connect(m_tabStrip, &TabStrip::dragLeftTab, m_drops, &TabDrops::dragLeft);
    m_tabStrip->setDropPort(
        {[drops = m_drops](const QMimeData *data) { return drops->dragEnteredStrip(data); },
         [drops = m_drops] { drops->dragLeftStrip(); },
         [drops = m_drops](const QUuid &id, Qt::DropActions allowed) {
             return drops->answer(id, allowed);
         },
         [drops = m_drops](const QUuid &id, Qt::DropActions allowed) {
             return drops->drop(id, allowed);
         }});
    connect(m_drops, &TabDrops::changed, this, &ContentView::refreshTabs);

    connect(
        m_launcher, &FolderLauncher::folderChosen, this,
        [this](const Core::RegisteredDirectory &folder) { m_tabs->showRegisteredFolder(folder); });
    connect(m_launcher, &FolderLauncher::addFolderRequested, this,
            &ContentView::addRegisteredFolders);
    connect(m_toolbar, &WindowToolbar::revealRequested, this, [this] {
        const App::BrowserTab *active = m_tabs->activeTab();
        if (const auto folder = active ? m_state->shownFolder(*active) : std::nullopt)
            m_services.workspace.reveal({*folder});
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
        m_terminal->refreshPane();
        m_launcher->rebuild();
    }
    QWidget::changeEvent(event);
}

QWidget *ContentView::tabContent() const
{
    return m_tabContent->currentWidget();
}

void ContentView::sayInStatusBar(const QString &text)
{
    QWidget *page = tabContent();
    if (auto *browser = page ? page->findChild<Browser::FileBrowserView *>() : nullptr)
        browser->location().showNotice(text);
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
                      key ? m_terminal->sessions().activity(*key) : App::TerminalActivity::Idle});
    }
    m_tabStrip->setItems(items);
    // A single tab needs no strip.
    const bool strip = items.size() >= 2;
    m_tabStrip->setVisible(strip);
    m_tabDivider->setVisible(strip);
}

void ContentView::refreshTabContent()
{
    m_tabContent->refresh();
}

void ContentView::showTabs(const QList<App::ShowTab> &tabs, bool showInfo, const QString &notice)
{
    m_tabContent->showTabs(tabs, showInfo, notice);
}

QWidget *ContentView::terminalPane() const
{
    return m_terminal->pane();
}

QList<App::RunningProgram> ContentView::runningPrograms() const
{
    return m_terminal->sessions().runningPrograms();
}

void ContentView::refreshToolbarAndTitle()
{
    m_toolbar->setState(m_state->toolbarState());
}

void ContentView::openDirectory(const QString &path, std::function<void(bool isFolder)> answered)
{
    m_windowTabs.openFolder(path, std::move(answered));
}

// The model keeps its last tab; closing it closes this window, never another one.
void ContentView::closeTabOrWindow(const QUuid &id)
{
    if (m_state->closeTab(id) == App::MainWindowState::CloseOutcome::CloseWindow)
        Q_EMIT closeWindowRequested();
}

void ContentView::toggleSidebar()
{
    m_sidebar->toggle();
}

void ContentView::showTerminal()
{
    m_pane->showTerminal();
}

void ContentView::toggleTerminal()
{
    m_pane->toggleTerminal();
}

void ContentView::refreshVolumes()
{
    // Asking loads the desktop's volume services the first time, and loading a library
    // holds up every other thread's use of memory: before the first rows are on the
    // screen that delays them, so the step after them asks instead.
    if (m_settled)
        m_sidebar->refreshVolumes();
}

void ContentView::addRegisteredFolders(const QUuid &category)
{
    const QStringList folders = folderChooser().chooseFolders(window(), registerFoldersRequest());
    if (!folders.isEmpty())
        Sidebar::registerFolders(*m_services.directories, *m_tabs, folders, category);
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
    // A browser's rows come after the window's first paint: what waits for the paint
    // waits for them too (pageSettled), else it would share the processors with their
    // reading.
    if (m_tabContent->settled())
        QMetaObject::invokeMethod(this, &ContentView::afterPageSettled, Qt::QueuedConnection);
    else
        QTimer::singleShot(pageSettledWaitLimit, this, &ContentView::afterPageSettled);
    // The preview window is made ahead of the first Space, so that it opens at once, but
    // only a moment after the window's first paint: made sooner, it holds up that paint
    // or the shown folder's rows that follow it.
    if (m_services.parts.preview)
        QTimer::singleShot(previewPreparationDelay, this,
                           [preview = m_services.parts.preview] { preview->prepare(); });
    return handled;
}

// Once the window's first paint, and the rows of the browser it shows, are on the screen.
void ContentView::afterPageSettled()
{
    if (!m_painted || std::exchange(m_settled, true))
        return;
    m_sidebar->refreshVolumes();
    // The terminals joined when the window was shown; the server's start loads the
    // network part, which waits for the rows like the volumes.
    if (m_services.remoteServer)
        Remote::Server::startRemoteServerIfSwitchedOn(*m_services.remoteServer);
    if (auto *style = dynamic_cast<SharedIconStyle *>(QApplication::style()))
        style->loadImageFormatPlugins();
    Q_EMIT pageSettled();
}

App::MainWindowState::FirstShownSteps ContentView::firstShownSteps()
{
    App::MainWindowState::FirstShownSteps steps;
    steps.isFolderBusy = [sessions = &m_terminal->sessions()](const QString &folder) {
        return sessions->isFolderBusy(folder);
    };
    steps.refreshVolumes = [this] { refreshVolumes(); };
    steps.refreshCloudLocations = [this] { refreshCloudLocations(); };
    steps.reloadVaults = [this] { reloadVaults(); };
    // Every window's session store joins the terminals remote access serves; the
    // terminal subsystem's store is also its terminal source. The server starts after
    // the first paint.
    steps.offerResumeWork = [this] { m_terminal->offerResumeWork(); };
    if (m_services.remoteServer) {
        steps.connectRemoteServer = [this] {
            App::TerminalActivitySource *sessions = &m_terminal->sessions();
            Remote::Server::connectRemoteServer(
                *m_services.remoteServer, dynamic_cast<Core::RemoteTerminalSource *>(sessions),
                sessions);
        };
    }
    return steps;
}

} // namespace Window::Ui
