#include "window/application.h"

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/command_table.h"
#include "app/saved_windows.h"
#include "app_windows.h"
#include "core/app_theme.h"
#include "core/background_pool.h"
#include "core/background_saver.h"
#include "core/disk_questions.h"
#include "core/file_item.h"
#include "core/folder_watch_hub.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/move_destination_store.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/path_list_store.h"
#include "core/preferences_migration.h"
#include "core/smart_folders_store.h"
#include "core/stale_partials.h"
#include "core/user_defaults.h"
#include "core/work.h"
#include "interface_look.h"
#include "location_requests.h"
#include "platform/base_directories.h"
#include "platform/desktop_apps.h"
#include "platform/file_system.h"
#include "platform/heap_growth.h"
#include "platform/host_name.h"
#include "platform/last_writes.h"
#include "platform/locale_codeset.h"
#include "platform/pseudo_terminal.h"
#include "platform/sound.h"
#include "remote_server/deferred_remote_server.h"
#include "remote_server/remote_file_provider.h"
#include "remote_server/remote_identity.h"
#include "sidebar/directory_store.h"
#include "sidebar/obsidian_vaults.h"
#include "start_up_work.h"
#include "terminal/ui/fallback_fonts.h"
#include "tools/content_rename_model.h"
#include "tools/custom_action_runner.h"
#include "tools/custom_actions_settings.h"
#include "tools/custom_actions_store.h"
#include "ui/content_view.h"
#include "ui/settings_window.h"
#include "ui/shared_icon_style.h"
#include "window/browser_part.h"
#include "window/key_monitor.h"
#include "window/location_checks.h"
#include "window/palette_part.h"
#include "window/quick_look_part.h"
#include "window/terminal_part.h"
#include "window/ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStyle>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Window {

namespace {

Q_LOGGING_CATEGORY(lcApplication, "com.tessaline.app.application", QtWarningMsg)

QString settingsNotSavedText()
{
    return Core::localizedText(
        QStringLiteral("設定を保存できませんでした。ディスクの空き容量が不足している可能性が"
                       "あります。前回保存した設定はそのまま残っています。"),
        QStringLiteral("Settings could not be saved: the disk may be full. The settings "
                       "saved before are kept."));
}

QString unreadableFoldersFileText()
{
    return Core::localizedText(
        QStringLiteral("サイドバーのフォルダ一覧を読み込めませんでした。元のファイルは、次に"
                       "サイドバーを変更するときに「directories.json.broken」として残します。"),
        QStringLiteral("The sidebar's list of folders could not be read. The file is kept as "
                       "“directories.json.broken” when the sidebar is next changed."));
}

} // namespace

Application::Application(Platform::Services platform, Core::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_platform(std::move(platform)), m_defaults(defaults),
      m_services(appServicesOver(m_platform, m_browsing, m_center, m_defaults))
{
    m_services.folderChooser = &m_folderChooser;
    m_services.quitting = m_quitStop.get_token();
    // However the application comes to quit, before anything else (the shells' grace
    // period, the last saves): its background work stops, and the bus names go, so that
    // a start meanwhile opens a window of its own instead of handing its locations to a
    // program that is ending. Before the names go, each file with content still to write
    // (the settings' last changes went to their saver as quitting began) takes its lock:
    // such a start reads a file only once this run's last content of it is in, rather
    // than read the older one and save over the newer.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        Core::BackgroundSaver::quitting();
        m_quitStop.request_stop();
        if (m_platform.instance)
            m_platform.instance->letGo();
    });
    m_windows = std::make_unique<AppWindows>(
        AppWindows::Context{m_services, *m_platform.processStarter, m_quitStop,
                            [this](Ui::SettingsWindow &settings) { addSettingsPages(settings); }},
        this);
    m_locations = new LocationRequests(
        {*m_platform.fileSystem, m_platform.instance.get(),
         [windows = m_windows.get()]() -> Ui::MainWindow & { return windows->requestWindow(); },
         m_quitStop.get_token()},
        this);
}

Application::~Application()
{
    // exec() ends the process rather than come here while any work is left, which may be
    // stuck on a mount that hangs and reads the services this object owns; an application
    // never run (a test's) is destroyed once its maker has seen its work end.
    m_windows->deleteWindows();
}

int Application::exec()
{
    const int status = QApplication::exec();
    // Deleted, the windows' models stop their scans and searches. Work still going then
    // is not waited for: a read stuck on a share never ends, and the process ends around
    // it, letting go of its bus names with its connection.
    m_windows->deleteWindows();
    // The last settings go to their savers without waiting for the disk (the registered
    // folders went at each change); what is not written yet is handed to writers that
    // outlive the application, so that a disk that does not answer holds them alone.
    (void)m_defaults.flush();
    const bool handedOver = Core::BackgroundSaver::handOverAtQuit();
    // A font search in hand would have the application object wait for it as it goes.
    if (!handedOver && !Core::Work::shared().busy() && !Tools::isReadingContent() &&
        Terminal::Ui::stopFindingFallbackFontsIfIdle())
        return status;
    if (!handedOver)
        qCWarning(lcApplication) << "background work still running at quit; the process ends now";
    // A call that a FUSE server read and never answers holds its thread, and with it the
    // process's descriptors and its bus connection, until that server goes, whatever
    // signal comes: the names are let go here, or the next start would hand its folders
    // to this process.
    m_platform.instance.reset();
    std::fflush(nullptr);
    Platform::letLastWritesStart();
    std::_Exit(status);
}

void Application::prepareProcess()
{
    Platform::growHeapsInLargeSteps();
    Platform::ensureUtf8CharacterType();
    Platform::ignoreRelativeBaseDirectories();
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
    // A termination signal quits as the Quit command does, so the windows finish their
    // work and the shells are hung up rather than left behind; it asks nobody, since it
    // may come as the desktop session ends, or while the stores are being read.
    if (m_platform.quitSignals)
        connect(m_platform.quitSignals.get(), &Platform::QuitSignals::quitRequested,
                m_windows.get(), &AppWindows::quitNow);
    m_arguments = arguments;
    readStores([this] {
        // Quitting while the stores were read: no window is to open.
        if (!m_quitStop.stop_requested())
            startWithStores();
    });
}

// What the start reads before its first window: each file on a thread of its own disk,
// since a configuration folder on a mount that stopped answering must not keep the
// window away. The start goes on once all have answered, or once the patience gives up
// on those still out: each store made without its file then writes nothing over it,
// and takes it if it answers later.
struct Application::StartReads
{
    int unanswered = 0;
    std::function<void()> goOn;
    std::function<void()> stopWaiting;

    void answered()
    {
        if (--unanswered == 0)
            giveUp();
    }
    void giveUp()
    {
        if (auto stop = std::exchange(stopWaiting, nullptr))
            stop();
        if (auto take = std::exchange(goOn, nullptr))
            take();
    }
};

template <typename Answer>
void Application::readAtStart(const QString &path, const QString &file,
                              std::function<Answer()> read, std::function<void(Answer)> take)
{
    const std::shared_ptr<StartReads> reads = m_startReads;
    ++reads->unanswered;
    // The file's last content of a run that quit may still be on its way to the disk:
    // read before it lands and saved over afterwards, one run's changes would be lost.
    // The wait holds the reading thread alone, and the patience gives up on it as on a
    // disk that does not answer.
    if (!file.isEmpty())
        read = [file, read = std::move(read)] {
            Platform::waitForLastWrite(file);
            return read();
        };
    const bool asked = Core::Work::shared().ask<Answer>(
        Core::WorkShare::disk(path), this, std::move(read),
        [reads, take = std::move(take)](Answer answer) {
            take(std::move(answer));
            reads->answered();
        },
        [reads] { reads->answered(); });
    if (!asked) {
        qCWarning(lcApplication) << "the disk of" << path
                                 << "has too much waiting; the start goes on without it";
        reads->answered();
    }
}

void Application::readStores(std::function<void()> then)
{
    m_startReads = std::make_shared<StartReads>();
    m_startReads->unanswered = 1; // until every read is asked
    m_startReads->goOn = std::move(then);
    Platform::FileSystem *fileSystem = m_platform.fileSystem.get();
    if (!m_defaults.isRead()) {
        const QString path = m_defaults.filePath();
        readAtStart<Core::UserDefaults::Stored>(
            path, path,
            [fileSystem, path] { return Core::UserDefaults::readStored(*fileSystem, path); },
            [this](Core::UserDefaults::Stored stored) {
                if (m_locale)
                    qCWarning(lcApplication) << "the settings file answered after the start";
                m_defaults.takeStored(std::move(stored));
            });
    }
    const QString directories = Sidebar::DirectoryStore::defaultBaseDir();
    readAtStart<Platform::Result<QByteArray>>(
        directories, QDir(directories).filePath(QStringLiteral("directories.json")),
        [fileSystem, directories] {
            return Sidebar::DirectoryStore::readStored(*fileSystem, directories);
        },
        [this](Platform::Result<QByteArray> content) {
            if (!m_directories) {
                m_directoriesRead = std::move(content);
                return;
            }
            qCWarning(lcApplication) << "the registered-folder file answered after the start";
            m_directories->takeStored(content);
            if (m_started && m_directories->foundUnreadableFile())
                m_windows->sayInStatusBar(unreadableFoldersFileText());
        });
    const QString remote = Remote::Server::remoteIdentityFolder();
    readAtStart<Remote::Server::StoredRemoteIdentity>(
        remote, {}, [remote] { return Remote::Server::StoredRemoteIdentity::read(remote); },
        [this](Remote::Server::StoredRemoteIdentity stored) {
            if (!m_remoteServer) {
                m_remoteStored =
                    std::make_shared<Remote::Server::StoredRemoteIdentity>(std::move(stored));
                return;
            }
            const bool switchedOn = stored.switchedOn();
            // The windows asked the server to start while the switch read as off.
            if (m_remoteServer->takeStored(std::move(stored)) && switchedOn)
                m_remoteServer->start();
        });
    // The Go menu's places: the user's list of folders lies in the configuration folder.
    // Until it answers the menus offer none of them, rather than read it themselves.
    App::setUserFolders({});
    readAtStart<App::UserFolders>(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), {},
        &App::readUserFolders,
        [](App::UserFolders folders) { App::setUserFolders(std::move(folders)); });
    const std::shared_ptr<StartReads> reads = m_startReads;
    reads->answered();
    if (!reads->goOn)
        return;
    reads->stopWaiting = m_storePatience(this, [reads] {
        if (reads->goOn)
            qCWarning(lcApplication) << "a store's file did not answer in time; the start goes "
                                        "on without it, and nothing is written over it";
        reads->giveUp();
    });
}

void Application::startWithStores()
{
    // The stored language first, so that everything made afterwards speaks it.
    m_locale = std::make_unique<Core::LocaleSettings>(m_defaults);
    m_services.locale = m_locale.get();
    // Older preferences come over into settings that were read: into unread ones they
    // would take the place of what the file holds.
    if (m_defaults.isRead())
        Core::PreferencesMigration::migrate(m_defaults, App::Settings::olderPreferenceDomains,
                                            *m_platform.olderPreferences);
    if (const auto language = App::Settings::languageOverride(m_arguments))
        m_locale->apply(*language);
    App::Settings::registerDefaults(m_defaults);
    // The window is built in the heap's free room; a worker has its pages supplied.
    (void)Core::Work::shared().run(Core::WorkShare::cpu(), &Platform::supplyHeapRoom);
    // Qt's own texts follow every language applied, before the widgets re-translate.
    m_look = std::make_unique<InterfaceLook>(*m_locale, *m_services.appearance);
    makeStores();
    m_look->follow(*m_theme);
    connect(m_locale.get(), &Core::LocaleSettings::applied, m_directories.get(),
            &Sidebar::DirectoryStore::followLanguage);
    // A save is tried again with the next change; the user hears of a failure once.
    connect(&m_defaults, &Core::UserDefaults::saveFailed, this,
            [this] { m_windows->sayInStatusBar(settingsNotSavedText()); });
    // While the window is built, so that its first listing finds them made.
    (void)Core::Work::shared().run(Core::WorkShare::cpu(), [] {
        Core::FileItem::prepareListing();
        Core::FileItem::prepareKinds();
    });
    m_keyMonitor = installKeyMonitor();
    // Whether the saved tabs' folders are still there is asked on each folder's own
    // device; one that does not answer in time keeps its tab, which shows it loading.
    Core::askEachPath<bool>(
        Core::diskQuestionsOnWork(), this, m_savedWindows->savedPaths(),
        [fileSystem = m_platform.fileSystem.get()](const QString &path) {
            const auto status = fileSystem->status(path, Platform::Links::Follow);
            return status && status->isDirectory();
        },
        [this](const QHash<QString, bool> &folders) { openFirstWindows(folders); });
}

void Application::openFirstWindows(const QHash<QString, bool> &folders)
{
    m_savedWindows->rebuild(folders);
    sweepStalePartialsOnceSettled(*m_windows->openMainWindow());
    while (m_savedWindows->hasWindowToRestore())
        m_windows->openMainWindow();
    m_locations->serve(m_arguments);
    if (m_directories->foundUnreadableFile())
        m_windows->sayInStatusBar(unreadableFoldersFileText());
    m_started = true;
    Q_EMIT started();
}

bool Application::handOverToRunningInstance(const QStringList &arguments)
{
    return m_locations->handOver(arguments);
}

void Application::makeStores()
{
    m_theme = std::make_unique<Core::AppTheme>(m_defaults);
    m_services.theme = m_theme.get();
    m_savedWindows = std::make_unique<App::SavedWindows>(m_defaults);
    m_services.savedWindows = m_savedWindows.get();
    // Whether a folder to register is one is asked on the threads of its own device: it
    // may lie on a mount that stopped answering.
    m_directories = std::make_unique<Sidebar::DirectoryStore>(
        *m_platform.fileSystem, Sidebar::DirectoryStore::defaultBaseDir(),
        Sidebar::DirectoryStore::Stored{std::exchange(m_directoriesRead, std::nullopt)},
        Sidebar::DirectoryStore::DefaultCategoryName{}, Core::diskQuestionsOnWork());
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
         [sound = &m_services.sound] { sound->beep(); }, &m_center},
        this);
    m_moveDestinations = std::make_unique<Core::MoveDestinationStore>(m_defaults);
    m_services.moveDestinations = m_moveDestinations.get();
    // The notes application counts as installed when it handles its own links.
    m_services.vaults = new Sidebar::ObsidianVaultsStore(
        Sidebar::obsidianConfigFiles(QDir::homePath(), QStandardPaths::writableLocation(
                                                           QStandardPaths::GenericConfigLocation)),
        [] { return Platform::isUrlSchemeHandled(QStringLiteral("obsidian")); },
        Core::diskQuestionsOnWork(), this);
    m_watchHub = std::make_unique<Core::FolderWatchHub>(*m_platform.folderEvents);
    m_services.folderWatchHub = m_watchHub.get();
    plugInQuickLook(m_services.parts, m_services);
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
        m_remoteStored && m_remoteStored->switchedOn(), Remote::Server::loadRemoteAccessModule,
        Platform::makeSystemHostName);
    if (const auto stored = std::exchange(m_remoteStored, nullptr))
        m_remoteServer->takeStored(std::move(*stored));
    m_services.remoteServer = m_remoteServer.get();
    m_remoteFiles = std::make_unique<Remote::Server::RemoteFileProvider>(
        Core::FileItem::Services{m_services.fileSystem, m_services.extendedAttributes},
        Remote::Server::RemoteFileProvider::Stores{
            *m_directories, *m_services.shelf, *m_services.pinnedFiles,
            *m_services.recentDirectories, *m_services.recentFiles, m_services.vaults},
        [windows = m_windows.get()](const QString &folder) { windows->revealFolder(folder); });
    m_remoteServer->setFileSource(m_remoteFiles.get(), m_remoteFiles.get());
}

// What runs of the program that were killed left half written goes once per start, on a
// worker, once the first window's page is on the screen: sooner, it would share the disk
// and the processors with that page's rows.
void Application::sweepStalePartialsOnceSettled(Ui::MainWindow &first)
{
    auto *content = qobject_cast<Ui::ContentView *>(first.content());
    if (!content)
        return;
    connect(
        content, &Ui::ContentView::pageSettled, this,
        [fileSystem = m_platform.fileSystem.get()] {
            (void)Core::Work::shared().run(
                Core::WorkShare::cpu(), [fileSystem] { Core::removeStalePartials(*fileSystem); });
        },
        Qt::SingleShotConnection);
}

// The parts that the application adds to the settings window: the custom actions and
// remote access.
void Application::addSettingsPages(Ui::SettingsWindow &settings)
{
    settings.addPage(
        [actions = m_services.customActions](QWidget *parent) {
            return Tools::makeCustomActionsSettings(*actions, parent);
        },
        {u"アクション", u"Actions"});
    settings.addPage(
        [server = m_remoteServer.get()](QWidget *parent) -> QWidget * {
            return server->makeSettingsTab(App::appDisplayName(), parent);
        },
        {u"iPhone・iPad", u"iPhone & iPad"});
}

QList<Ui::MainWindow *> Application::windows() const
{
    return m_windows->windows();
}

Ui::MainWindow *Application::openMainWindow()
{
    return m_windows->openMainWindow();
}

QWidget *Application::settingsWindow() const
{
    return m_windows->settingsWindow();
}

WindowController &Application::windowController()
{
    return *m_windows;
}

} // namespace Window
