#pragma once

#include "core/notification_center.h"
#include "platform/services.h"
#include "window/app_services.h"
#include "window/folder_chooser.h"
#include "window/window_controller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>

namespace Core {
class QtTranslations;
} // namespace Core

namespace Remote::Server {
class DeferredRemoteServer;
class RemoteFileProvider;
} // namespace Remote::Server

namespace Window {

class LocationChecks;

namespace Ui {
class MainWindow;
} // namespace Ui

// The application: makes the process-wide services once, in the start-up order, then
// opens and tracks the main windows and the settings window. A change of interface
// language turns the layout direction and re-translates every widget; the windows and
// their models stay.
class Application : public QObject, public WindowController
{
    Q_OBJECT
public:
    Application(Platform::Services platform, Core::UserDefaults &defaults,
                QObject *parent = nullptr);
    ~Application() override;

    // Hands the locations of the command line to the program already running in this
    // desktop session, if one is. True when it took them: this start is then done.
    bool handOverToRunningInstance(const QStringList &arguments);

    // The start-up, in this order: the stored language is applied; older preferences
    // are migrated; the "--lang" language of this run is applied; the registered
    // defaults are declared; the stores and the theme are made; the first window opens;
    // the command line's locations are checked off the main thread and shown in tabs
    // once the disk has answered; the requests of later starts and other programs are
    // served from then on.
    void start(const QStringList &arguments);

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
    QWidget *settingsWindow() const { return m_settings; }

    void openSettings(QWidget *from = nullptr) override;
    void newWindow() override;
    void closeWindow(QWidget *window) override;
    // Closing the last window asks as Quit does.
    bool mayCloseWindow(QWidget *window) override;
    // Asks first while programs run in the terminals.
    void quit(QWidget *from = nullptr) override;
    void restart(QWidget *from = nullptr) override;

private:
    void makeStores();
    void makeRemoteAccess();
    void revealForCompanion(const QString &folder);
    void serveLocationRequests(const QStringList &arguments);
    void showRequested(const Platform::ShowRequest &request, Platform::AppInstance::Reply reply);
    Ui::MainWindow &requestWindow();
    void applyLanguageToWidgets();
    void applyTheme();
    void windowShown();
    void windowClosed(QObject *gone);
    void placeSettingsWindow(QWidget *over);
    // The user's word to quit while programs run in the terminals; true when nothing
    // runs or the user is not to be asked.
    bool confirmQuit(QWidget *over);
    // Quits without asking: background work is told to stop, the windows close.
    void quitNow();
    void deleteWindows();

    Platform::Services m_platform;
    // Made before and gone after everything that posts or observes.
    Core::NotificationCenter m_center;
    DialogFolderChooser m_folderChooser;
    Core::UserDefaults &m_defaults;
    std::unique_ptr<Core::LocaleSettings> m_locale;
    std::unique_ptr<Core::QtTranslations> m_qtTexts;
    std::unique_ptr<Core::AppTheme> m_theme;
    std::unique_ptr<Sidebar::DirectoryStore> m_directories;
    std::unique_ptr<Remote::Server::DeferredRemoteServer> m_remoteServer;
    std::unique_ptr<Remote::Server::RemoteFileProvider> m_remoteFiles;
    std::unique_ptr<Core::MoveDestinationStore> m_moveDestinations;
    std::unique_ptr<Core::FolderWatchHub> m_watchHub;
    AppServices m_services;
    QList<QPointer<QObject>> m_windows;
    bool m_quitting = false;
    std::optional<Platform::AppInstance::Claim> m_instanceClaim;
    LocationChecks *m_locationChecks = nullptr;
    // Asked for as the application quits; handed to every window as AppServices::quitting.
    std::stop_source m_quitStop;
    QPointer<QWidget> m_settings;
};

} // namespace Window
