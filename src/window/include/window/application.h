#pragma once

#include "core/disk_questions.h"
#include "core/notification_center.h"
#include "platform/result.h"
#include "platform/services.h"
#include "window/app_services.h"
#include "window/folder_chooser.h"
#include "window/window_controller.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace App {
class SavedWindows;
}

namespace Remote::Server {
class DeferredRemoteServer;
struct StoredRemoteIdentity;
class RemoteFileProvider;
} // namespace Remote::Server

namespace Window {

class AppWindows;
class InterfaceLook;
class LocationRequests;

namespace Ui {
class MainWindow;
class SettingsWindow;
} // namespace Ui

// The composition root: makes the process-wide services and stores once, in the start-up
// order, and hands them to the windows it opens (AppWindows keeps and controls those), to
// the interface's look (InterfaceLook) and to what serves the locations that the command
// line and other programs ask to be shown (LocationRequests).
class Application : public QObject
{
    Q_OBJECT
public:
    Application(Platform::Services platform, Core::UserDefaults &defaults,
                QObject *parent = nullptr);
    ~Application() override;

    // Hands the locations of the command line to the program already running in this
    // desktop session, if one is. True when it took them: this start is then done.
    bool handOverToRunningInstance(const QStringList &arguments);

    // The start-up, in this order: the files of the settings (when they were made to be
    // read later), of the registered folders and of the remote-access switch are read,
    // each on a thread of its disk; once they are in, or once the store patience gives
    // up on them (the settings then answer with their defaults and the registered
    // folders show the default category, neither writing anything until its file comes,
    // and remote access stays off until its switch answers), the stored language is
    // applied; older preferences
    // are migrated; the "--lang" language of this run is applied; the registered
    // defaults are declared; the stores and the theme are made; the saved tabs' folders
    // are asked about off the main thread; once they answered (within
    // Core::diskAnswerPatience) the first windows open (started()); the command line's
    // locations are checked off the main thread and shown in tabs once the disk has
    // answered; the requests of later starts and other programs are served from then
    // on. Returns at once; the main thread never waits for the disk meanwhile.
    void start(const QStringList &arguments);
    // How long the start waits for the stores' files before it goes on without them:
    // Core::diskAnswerPatience unless a test says when. Before start().
    void setStorePatience(Core::DiskPatience patience) { m_storePatience = std::move(patience); }
    // Whether the first windows are open.
    bool isStarted() const { return m_started; }

    // Runs the event loop until the application quits and returns its status. The
    // windows go first, and with them the work they started; background work still
    // running half a second later (a read stuck on a share that no longer answers) is
    // not waited for: the process ends at once, its settings saved and its shells ended.
    int exec();

    // Called in main before the QApplication is made: the heap grows in large steps, the
    // character type reads UTF-8, the style and the program's names are set, and the
    // font list is read on a worker from the moment the display is connected, while the
    // rest of the toolkit and the window are made. The first text measured waits for that
    // list; start() begins reading it where this was not called.
    static void prepareProcess();

    const AppServices &services() const { return m_services; }
    QList<Ui::MainWindow *> windows() const;
    Ui::MainWindow *openMainWindow();
    QWidget *settingsWindow() const;
    // What the windows' menus ask of the application: new and closed windows, settings,
    // quitting and restarting.
    WindowController &windowController();

Q_SIGNALS:
    // The first windows are open and the command line's locations asked for.
    void started();

private:
    // The parts of the start: before the stores' files are in, after them, and once the
    // saved tabs' folders answered.
    struct StartReads;
    void readStores(std::function<void()> then);
    // Reads on the threads of `path`'s disk; `file`, if any, is one of ours that a run
    // which quit may still be writing.
    template <typename Answer>
    void readAtStart(const QString &path, const QString &file, std::function<Answer()> read,
                     std::function<void(Answer)> take);
    void startWithStores();
    void openFirstWindows(const QHash<QString, bool> &folders);
    void makeStores();
    void makeRemoteAccess();
    void addSettingsPages(Ui::SettingsWindow &settings);
    void sweepStalePartialsOnceSettled(Ui::MainWindow &first);

    Platform::Services m_platform;
    // Made before and gone after everything that posts or observes.
    Core::NotificationCenter m_center;
    DialogFolderChooser m_folderChooser;
    Core::UserDefaults &m_defaults;
    SharedBrowsing m_browsing;
    std::unique_ptr<Core::LocaleSettings> m_locale;
    std::unique_ptr<InterfaceLook> m_look;
    std::unique_ptr<Core::AppTheme> m_theme;
    std::unique_ptr<Sidebar::DirectoryStore> m_directories;
    std::unique_ptr<Remote::Server::DeferredRemoteServer> m_remoteServer;
    std::unique_ptr<Remote::Server::RemoteFileProvider> m_remoteFiles;
    std::unique_ptr<Core::MoveDestinationStore> m_moveDestinations;
    std::unique_ptr<Core::FolderWatchHub> m_watchHub;
    std::unique_ptr<QObject> m_keyMonitor;
    std::unique_ptr<App::SavedWindows> m_savedWindows;
    AppServices m_services;
    LocationRequests *m_locations = nullptr;
    QStringList m_arguments;
    Core::DiskPatience m_storePatience = Core::diskPatience();
    std::shared_ptr<StartReads> m_startReads;
    // What the start read before the stores were made; none when it did not answer.
    std::optional<Platform::Result<QByteArray>> m_directoriesRead;
    // remote.json as the start read it, until the remote server is made.
    std::shared_ptr<Remote::Server::StoredRemoteIdentity> m_remoteStored;
    bool m_started = false;
    // Asked for as the application quits; handed to every window as AppServices::quitting.
    std::stop_source m_quitStop;
    // Declared last: the windows go first, while every service they were made with lives.
    std::unique_ptr<AppWindows> m_windows;
};

} // namespace Window
