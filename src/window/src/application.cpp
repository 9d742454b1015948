#include "window/application.h"

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/quit_question.h"
#include "app/relaunch.h"
#include "core/app_theme.h"
#include "core/background_pool.h"
#include "core/file_item.h"
#include "core/folder_watch_hub.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/move_destination_store.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/path_list_store.h"
#include "core/preferences_migration.h"
#include "core/qt_translations.h"
#include "core/smart_folders_store.h"
#include "core/user_defaults.h"
#include "core/window_placement.h"
#include "location_requests.h"
#include "platform/desktop_apps.h"
#include "platform/heap_growth.h"
#include "platform/host_name.h"
#include "platform/locale_codeset.h"
#include "platform/pseudo_terminal.h"
#include "platform/sound.h"
#include "remote_server/deferred_remote_server.h"
#include "remote_server/remote_file_provider.h"
#include "remote_server/remote_identity.h"
#include "sidebar/directory_store.h"
#include "sidebar/obsidian_vaults.h"
#include "tools/content_rename_model.h"
#include "tools/custom_action_runner.h"
#include "tools/custom_actions_settings.h"
#include "tools/custom_actions_store.h"
#include "ui/content_view.h"
#include "ui/key_window.h"
#include "ui/quit_dialog.h"
#include "ui/settings_window.h"
#include "ui/shared_icon_style.h"
#include "ui/theme_palette.h"
#include "ui/window_toolbar.h"
#include "window/browser_part.h"
#include "window/location_checks.h"
#include "window/palette_part.h"
#include "window/quick_look_part.h"
#include "window/terminal_part.h"
#include "window/ui/main_window.h"
#include "window/window_tabs.h"

#include <QApplication>
#include <QBackingStore>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QScreen>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStyle>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace Window {

namespace {

Q_LOGGING_CATEGORY(lcApplication, "com.tessaline.app.application", QtWarningMsg)

// How long quitting waits for background work that was told to stop: a walk or a
// listing stops at its next entry, a hash at its next block, well within this.
constexpr auto workEndBound = std::chrono::milliseconds(500);

// The symbols that the first window draws while it is built and in its first paint, in
// that order: the sidebar's, the terminal pane's, then the toolbar's. A worker draws them
// while the stores and the window are made.
void prepareFirstWindowSymbols()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QSize pane = QSize(11, 11) * ratio;
    QList<Core::SymbolRequest> symbols{
        {QStringLiteral("plus"), Core::tintedSymbolBox},
        {QStringLiteral("chevron.down"), Core::tintedSymbolBox},
        {QStringLiteral("pin.fill"), pane, Core::SymbolWeight::Semibold},
        {QStringLiteral("xmark"), pane, Core::SymbolWeight::Semibold},
        {QStringLiteral("terminal"), QSize(13, 13) * ratio, Core::SymbolWeight::Semibold},
    };
    symbols.append(Ui::WindowToolbar::symbols(ratio));
    Core::prepareSymbolImages(std::move(symbols));
}

} // namespace

Application::Application(Platform::Services platform, Core::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_platform(std::move(platform)), m_defaults(defaults),
      m_services(appServicesOver(m_platform))
{
    m_services.center = &m_center;
    m_services.defaults = &m_defaults;
    m_services.folderChooser = &m_folderChooser;
    m_services.quitting = m_quitStop.get_token();
}

Application::~Application()
{
    deleteWindows();
    // Listings, Git reads and the rename sheets' reading that the windows started read
    // the services this object owns; they end before those go.
    Core::backgroundPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    Tools::waitForContentReading();
    // The checks read the file system this object owns. exec() ends the process rather
    // than come here while one is stuck on a mount that hangs.
    LocationChecks::pool().waitForDone();
}

void Application::deleteWindows()
{
    for (const auto &window : m_windows)
        delete window.data();
    delete m_settings.data();
}

int Application::exec()
{
    const int status = QApplication::exec();
    // Deleted, the windows' models stop their scans and searches. Work that does not end
    // in time (a read stuck on a share, a check of a location on a mount that hangs) is
    // not waited for.
    deleteWindows();
    const QDeadlineTimer deadline(workEndBound);
    if (Core::backgroundPool().waitForDone(int(deadline.remainingTime())) &&
        LocationChecks::pool().waitForDone(int(deadline.remainingTime())))
        return status;
    qCWarning(lcApplication) << "background work still running at quit; the process ends now";
    (void)m_defaults.flush();
    if (m_directories)
        (void)m_directories->flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

namespace {

// The start-up's other workers are made here too, before the window is built: its
// listing, pictures and first paint then hand work to threads that exist rather than
// making them on the way. Each waits until all are made, so that none is handed a second
// one before the others exist.
void makeStartUpWorkers(QThreadPool &pool)
{
    const int wanted = std::min(pool.maxThreadCount(), 4) - pool.activeThreadCount();
    auto allMade = std::make_shared<QSemaphore>();
    for (int i = 0; i < wanted; ++i)
        pool.start([allMade] {
            allMade->acquire();
            allMade->release();
        });
    allMade->release();
}

void readFontList()
{
    static std::once_flag started;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    std::call_once(started, [] {
        QThreadPool &pool = Core::backgroundPool();
        pool.start([] { (void)QFontDatabase::families(); });
        makeStartUpWorkers(pool);
        // Qt's own pool too: the first paint hands it the pieces of its larger fills.
        makeStartUpWorkers(*QThreadPool::globalInstance());
    });
}

// The first paint writes the whole window's backing store, new memory whose every page
// the kernel must supply on first touch: about a thousand for a large window. Sized now
// rather than at that paint, a worker has the pages supplied while the window's first
// events are handled.
void prefaultBackingStore(QWidget &window)
{
    QBackingStore *store = window.backingStore();
    if (!store)
        return;
    store->resize(window.size());
    const auto *image = dynamic_cast<const QImage *>(store->paintDevice());
    if (!image || image->isNull())
        return;
    // A thread of its own: the background pool's are busy with the folder's listing by
    // now. Without one the first paint has the pages supplied itself, as it would anyway.
    try {
        std::thread([bits = image->constBits(), size = image->sizeInBytes()] {
            Platform::populateWritable(bits, size);
        }).detach();
    } catch (const std::system_error &) {
    }
}

} // namespace

void Application::prepareProcess()
{
    Platform::growHeapsInLargeSteps();
    Platform::ensureUtf8CharacterType();
    // Routines added here run as the application object is made, right after it has
    // connected to the display, which the font list needs.
    qAddPreRoutine(readFontList);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setDesktopFileName(QStringLiteral("velmora"));
}

void Application::start(const QStringList &arguments)
{
    // The font list is read on a worker while the stores and the window are made; the
    // first text measured waits for it instead of reading it itself.
    readFontList();
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        prepareFirstWindowSymbols();
        if (!dynamic_cast<Ui::SharedIconStyle *>(QApplication::style()))
            QApplication::setStyle(new Ui::SharedIconStyle(QApplication::style()->name()));
    }
    // The stored language first, so that everything made afterwards speaks it.
    m_locale = std::make_unique<Core::LocaleSettings>(m_defaults);
    m_services.locale = m_locale.get();
    Core::PreferencesMigration::migrate(m_defaults, App::Settings::olderPreferenceDomains,
                                        *m_platform.olderPreferences);
    if (const auto language = App::Settings::languageOverride(arguments))
        m_locale->apply(*language);
    App::Settings::registerDefaults(m_defaults);
    // The window is built in the heap's free room; a worker has its pages supplied.
    Core::backgroundPool().start(&Platform::supplyHeapRoom);
    // Qt's own texts follow every language applied, before the widgets re-translate.
    m_qtTexts = std::make_unique<Core::QtTranslations>();
    m_qtTexts->apply(m_locale->appliedLanguage());
    connect(m_locale.get(), &Core::LocaleSettings::applied, this,
            [this] { m_qtTexts->apply(m_locale->appliedLanguage()); });
    makeStores();

    connect(m_locale.get(), &Core::LocaleSettings::applied, this,
            &Application::applyLanguageToWidgets);
    QGuiApplication::setLayoutDirection(Core::isRightToLeftApplied() ? Qt::RightToLeft
                                                                     : Qt::LeftToRight);
    m_theme->setAppearanceHandler(
        [this](Core::AppTheme::Appearance, const auto &) { applyTheme(); });
    connect(m_services.appearance, &Platform::Appearance::colorSchemeChanged, this,
            &Application::applyTheme);
    m_theme->applyAppearance();
    // A termination signal quits as the Quit command does, so the windows finish their
    // work and the shells are hung up rather than left behind; it asks nobody, since it
    // may come as the desktop session ends.
    if (m_platform.quitSignals)
        connect(m_platform.quitSignals.get(), &Platform::QuitSignals::quitRequested, this,
                &Application::quitNow);
    // However the application comes to quit, its background work stops.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quitStop.request_stop(); });
    // While the window is built, so that its first listing finds them made.
    Core::backgroundPool().start([] {
        Core::FileItem::prepareListing();
        Core::FileItem::prepareKinds();
    });
    openMainWindow();
    serveLocationRequests(arguments);
}

bool Application::handOverToRunningInstance(const QStringList &arguments)
{
    if (!m_platform.instance)
        return false;
    m_instanceClaim = m_platform.instance->claim();
    if (m_instanceClaim != Platform::AppInstance::Claim::HeldElsewhere)
        return false;
    // The running instance checks the locations and says what it could not show: this
    // start asks no disk, which may not answer.
    const std::optional<QStringList> unshown = m_platform.instance->handOver(
        {Platform::ShowRequest::Kind::Open, App::commandLineUris(arguments, QDir::currentPath())});
    if (!unshown)
        return false;
    reportUnshown(*unshown);
    return true;
}

// The command line's locations open in the first window once the disk has said what
// they are; from then on this instance serves later starts and the desktop's
// file-manager interface.
void Application::serveLocationRequests(const QStringList &arguments)
{
    m_locationChecks = new LocationChecks(*m_platform.fileSystem, locationCheckLimit,
                                          m_quitStop.get_token(), this);
    const QStringList uris = App::commandLineUris(arguments, QDir::currentPath());
    if (!uris.isEmpty())
        m_locationChecks->plan({Platform::ShowRequest::Kind::Open, uris},
                               [this](const App::ShowPlan &plan) {
                                   reportUnshown(App::unshownLines(plan));
                                   if (!plan.tabs.isEmpty())
                                       showInWindow(requestWindow(), plan);
                               });
    if (!m_platform.instance)
        return;
    if (!m_instanceClaim)
        m_instanceClaim = m_platform.instance->claim();
    if (m_instanceClaim == Platform::AppInstance::Claim::Claimed)
        m_platform.instance->serve(
            [this](const Platform::ShowRequest &request, Platform::AppInstance::Reply reply) {
                showRequested(request, std::move(reply));
            });
}

// A request is answered once the disk has said what its locations are, or the time to
// say it is up; meanwhile the window and the requests after it are served. A later
// start is told what could not be shown, to print it.
void Application::showRequested(const Platform::ShowRequest &request,
                                Platform::AppInstance::Reply reply)
{
    m_locationChecks->plan(
        request, [this, request, reply = std::move(reply)](const App::ShowPlan &plan) {
            if (auto refusal = refusalOf(request, plan)) {
                reply({refusal, {}});
                return;
            }
            // A later start that names nothing brings the window forward.
            showInWindow(requestWindow(), plan);
            reply({std::nullopt, request.kind == Platform::ShowRequest::Kind::Open
                                     ? App::unshownLines(plan)
                                     : QStringList()});
        });
}

// Requests show in the window used last.
Ui::MainWindow &Application::requestWindow()
{
    auto *window = qobject_cast<Ui::MainWindow *>(Ui::frontWindow());
    if (!window)
        window = windows().isEmpty() ? openMainWindow() : windows().constLast();
    return *window;
}

void Application::makeStores()
{
    m_theme = std::make_unique<Core::AppTheme>(m_defaults);
    m_services.theme = m_theme.get();
    m_directories =
        std::make_unique<Sidebar::DirectoryStore>(Sidebar::DirectoryStore::defaultBaseDir());
    m_services.directories = m_directories.get();
    m_services.pinnedFiles = Core::PathListStore::makePinnedFiles(m_defaults, this);
    m_services.recentFiles = Core::PathListStore::makeRecentFiles(m_defaults, this);
    m_services.recentDirectories = Core::PathListStore::makeRecentDirectories(m_defaults, this);
    // The registered and the recent folders follow folders moved or renamed on disk,
    // once for all windows.
    m_center.observe(Core::Names::tessalineItemsMoved, this,
                     [directories = m_directories.get(),
                      recent = m_services.recentDirectories](const Core::Notification &n) {
                         if (const auto moves =
                                 Core::notificationObject<Core::ItemMoves>(n.object)) {
                             directories->followMoves(*moves);
                             recent->followMoves(*moves);
                         }
                     });
    m_services.shelf = Core::PathListStore::makeShelf(m_defaults, this);
    m_services.smartFolders = new Core::SmartFoldersStore(m_defaults, this);
    m_services.customActions = new Tools::CustomActionsStore(m_defaults, this);
    m_services.customActionRunner = new Tools::CustomActionRunner(
        {[] { return Platform::chooseLoginShell({}, Platform::accountShell()); },
         [sound = m_services.sound] {
             if (sound)
                 sound->beep();
         },
         &m_center},
        this);
    m_moveDestinations = std::make_unique<Core::MoveDestinationStore>(m_defaults);
    m_services.moveDestinations = m_moveDestinations.get();
    // The notes application counts as installed when it handles its own links.
    m_services.vaults = new Sidebar::ObsidianVaultsStore(
        Sidebar::obsidianConfigFiles(QDir::homePath(), QStandardPaths::writableLocation(
                                                           QStandardPaths::GenericConfigLocation)),
        [] { return Platform::isUrlSchemeHandled(QStringLiteral("obsidian")); }, this);
    m_watchHub = std::make_unique<Core::FolderWatchHub>(*m_platform.folderEvents);
    m_services.folderWatchHub = m_watchHub.get();
    if (!m_services.parts.preview)
        plugInQuickLook(m_services.parts, m_services);
    if (!m_services.parts.makeBrowserView)
        m_services.parts.makeBrowserView = browserMaker(m_services);
    // The remote server first: every window's terminals report to it.
    makeRemoteAccess();
    plugInTerminals(m_services.parts, m_services);
    plugInPalette(m_services, this);
}

// One server for the process; each window adds its terminals when first shown and
// starts the server after its first paint when remote access is switched on. The
// network part comes with the first start or the first showing of its settings page, so
// a start with remote access off loads none of it, and one with it on loads it after
// the first paint. One file provider serves the sidebar's stores, which every window
// shares.
void Application::makeRemoteAccess()
{
    m_remoteServer = std::make_unique<Remote::Server::DeferredRemoteServer>(
        Remote::Server::DeferredRemoteServer::storedSwitch(Remote::Server::remoteIdentityFolder()),
        Remote::Server::loadRemoteAccessModule, Platform::makeSystemHostName);
    m_services.remoteServer = m_remoteServer.get();
    m_remoteFiles = std::make_unique<Remote::Server::RemoteFileProvider>(
        Core::FileItem::Services{*m_services.fileSystem, *m_services.extendedAttributes},
        Remote::Server::RemoteFileProvider::Stores{
            *m_directories, *m_services.shelf, *m_services.pinnedFiles,
            *m_services.recentDirectories, *m_services.recentFiles, m_services.vaults},
        [this](const QString &folder) { revealForCompanion(folder); });
    m_remoteServer->setFileSource(m_remoteFiles.get(), m_remoteFiles.get());
}

// A companion's reveal shows the folder in the active window, else in the window
// opened last.
void Application::revealForCompanion(const QString &folder)
{
    const QList<Ui::MainWindow *> open = windows();
    if (open.isEmpty())
        return;
    Ui::MainWindow *target = open.last();
    for (Ui::MainWindow *window : open) {
        if (window->isActiveWindow())
            target = window;
    }
    if (auto *content = qobject_cast<Ui::ContentView *>(target->content()))
        content->openDirectory(folder);
}

QList<Ui::MainWindow *> Application::windows() const
{
    QList<Ui::MainWindow *> open;
    // windowClosed runs from a window's destroyed(), after its own destructor: it is a
    // main window no more and drops out here.
    for (const auto &window : m_windows) {
        if (auto *main = qobject_cast<Ui::MainWindow *>(window.data()))
            open.append(main);
    }
    return open;
}

Ui::MainWindow *Application::openMainWindow()
{
    m_windows.removeAll(nullptr);
    // The saved tabs come back in the first window; a further one starts empty.
    auto *window =
        new Ui::MainWindow(m_services, *this,
                           m_windows.isEmpty() ? App::BrowserTabsModel::Restore::SavedTabs
                                               : App::BrowserTabsModel::Restore::Nothing);
    m_windows.append(window);
    connect(window, &QObject::destroyed, this, &Application::windowClosed);
    window->show();
    prefaultBackingStore(*window);
    windowShown();
    return window;
}

// The tabs are one value for the whole application. A window that goes while others
// stay open hands that value back to the open window the user used last, so that its
// tabs, not the closed window's, come back at the next start. Quitting changes nothing:
// the window changed last decides.
void Application::windowClosed(QObject *gone)
{
    if (m_quitting)
        return;
    QList<Ui::MainWindow *> open = windows();
    open.removeIf([gone](const Ui::MainWindow *window) { return window == gone; });
    if (open.isEmpty())
        return;
    auto *last = qobject_cast<Ui::MainWindow *>(Ui::frontWindow());
    Ui::MainWindow *keeper = open.contains(last) ? last : open.last();
    keeper->tabs()->model().save();
}

void Application::windowShown()
{
    // Linux asks no permission for notifications; the request checks that a
    // notification server answers, which the settings window shows as readiness.
    if (!App::Settings::terminalNotifyEnabled.read(m_defaults))
        return;
    m_services.notifications->requestAuthorization([](bool) {});
}

void Application::applyLanguageToWidgets()
{
    QGuiApplication::setLayoutDirection(Core::isRightToLeftApplied() ? Qt::RightToLeft
                                                                     : Qt::LeftToRight);
    // Every widget re-translates itself on this event; no window or model is rebuilt.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &change);
    }
}

void Application::applyTheme()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const QPalette standard = QApplication::style()->standardPalette();
    const bool desktopDark = m_services.appearance->prefersDark(standard);
    QApplication::setPalette(
        Ui::themePalette(m_theme->appearance(), m_theme->preset(), desktopDark, standard));
}

void Application::openSettings(QWidget *from)
{
    // Made once and kept when closed: every page follows the settings and stores it
    // shows while hidden, so reopening only shows it again.
    if (!m_settings) {
        auto *settings = new Ui::SettingsWindow(m_services);
        settings->addPage(
            [actions = m_services.customActions](QWidget *parent) {
                return Tools::makeCustomActionsSettings(*actions, parent);
            },
            {u"アクション", u"Actions"});
        settings->addPage(
            [server = m_remoteServer.get()](QWidget *parent) -> QWidget * {
                return server->makeSettingsTab(App::appDisplayName(), parent);
            },
            {u"iPhone・iPad", u"iPhone & iPad"});
        m_settings = settings;
    }
    placeSettingsWindow(from ? from : Ui::frontWindow());
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

// The settings window opens over the window it was asked from, wholly on its screen.
void Application::placeSettingsWindow(QWidget *over)
{
    if (m_settings->isVisible())
        return;
    const QRect overFrame = over ? over->frameGeometry() : QRect();
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_settings->adjustSize();
    const QRect visible = screen->availableGeometry();
    const QRect frame =
        Core::centredWindowFrame(m_settings->size(), over ? overFrame : visible, visible);
    m_settings->resize(frame.size());
    m_settings->move(frame.topLeft());
}

void Application::newWindow()
{
    openMainWindow();
}

void Application::closeWindow(QWidget *window)
{
    if (window)
        window->close();
}

bool Application::mayCloseWindow(QWidget *window)
{
    if (m_quitting)
        return true;
    const QList<Ui::MainWindow *> open = windows();
    const bool othersShown = std::any_of(open.cbegin(), open.cend(), [window](QWidget *other) {
        return other != window && other->isVisible();
    });
    return othersShown || confirmQuit(window);
}

void Application::quit(QWidget *from)
{
    if (!m_quitting && !confirmQuit(from ? from : Ui::frontWindow()))
        return;
    quitNow();
}

bool Application::confirmQuit(QWidget *over)
{
    QList<App::RunningProgram> programs;
    for (Ui::MainWindow *window : windows()) {
        if (auto *content = qobject_cast<Ui::ContentView *>(window->content()))
            programs.append(content->runningPrograms());
    }
    const std::optional<App::QuitQuestion> question =
        App::QuitQuestion::about(programs, m_defaults);
    return !question || Ui::askToQuit(over, *question, m_defaults);
}

void Application::quitNow()
{
    // The work in the background stops while the windows close; closing every window
    // first lets each one finish its work as its close button would; the application
    // then quits.
    m_quitting = true;
    m_quitStop.request_stop();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void Application::restart(QWidget *from)
{
    if (!m_quitting && !confirmQuit(from ? from : Ui::frontWindow()))
        return;
    if (!App::startRelaunch(*m_platform.processStarter)) {
        m_services.sound->beep();
        return;
    }
    quitNow();
}

} // namespace Window
