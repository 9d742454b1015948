#include "window/terminal_part.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"
#include "core/work.h"
#include "platform/file_system.h"
#include "platform/process_table.h"
#include "platform/pseudo_terminal.h"
#include "remote_server/remote_server.h"
#include "remote_server/terminal_events.h"
#include "terminal/app_icon_badge.h"
#include "terminal/remote_session_source.h"
#include "terminal/resume_work_saver.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_notifier.h"
#include "terminal/terminal_theme.h"
#include "terminal/ui/bell_terminal_view.h"
#include "terminal/ui/resume_work_panel.h"
#include "terminal/ui/terminal_pane.h"
#include "ui/key_window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace Window {

namespace {

bool isApplicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// The windows' icon carries the badge only where the window system shows it (X11);
// elsewhere the launcher's count says it alone.
void setWindowsIcon(const QIcon &plain, const QIcon &badged)
{
    if (QGuiApplication::platformName() != u"xcb")
        return;
    QGuiApplication::setWindowIcon(badged.isNull() ? plain : badged);
}

// What every window's terminals share: the process table, the font and theme
// settings, the notifier that shows every window's notifications, the badge that sums
// every window's counts, and the saver that keeps the running jobs of all windows for
// the next launch when the application goes to the background and when it quits.
struct SharedTerminalServices
{
    Terminal::TerminalSessionStore::SessionFactory makeSession;
    std::shared_ptr<Platform::ProcProcessTable> processes =
        std::make_shared<Platform::ProcProcessTable>();
    Terminal::TerminalFont font;
    Terminal::TerminalThemeStore themes;
    Terminal::Ui::BellTerminalView::KeyboardServices keyboard;
    std::unique_ptr<Terminal::TerminalNotifier> notifier;
    std::unique_ptr<Terminal::AppIconBadge> badge;
    Terminal::ResumeWorkSaver resumeWork;
    QObject lifetime;
    Core::NotificationCenter *center;

    SharedTerminalServices(const AppServices &services,
                           Terminal::TerminalSessionStore::SessionFactory factory)
        : makeSession(std::move(factory)), font(services.defaults, services.center),
          themes(services.defaults, services.center), resumeWork(services.defaults),
          center(&services.center)
    {
        // Saved before the shells are ended at quitting: this connection is made before
        // any store's.
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &lifetime,
                         [this](Qt::ApplicationState state) {
                             if (state != Qt::ApplicationActive)
                                 resumeWork.applicationDeactivated();
                         });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &lifetime,
                         [this] { resumeWork.applicationQuitting(); });
        if (services.notifications) {
            notifier = std::make_unique<Terminal::TerminalNotifier>(*services.notifications,
                                                                    services.defaults);
            // A click brings the session forward in the window that holds it; a folder no
            // window holds opens in the window that was in front last.
            QObject::connect(
                notifier.get(), &Terminal::TerminalNotifier::sessionActivated,
                [center = &services.center](const QString &path) {
                    center->postIn(Ui::frontWindow(), Core::Names::tessalineActivateTerminalSession,
                                   QVariant::fromValue(Core::TerminalSessionRef{path}));
                });
        }
        // Windows closed before quitting left their shells in their grace period.
        QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit,
                         &Terminal::TerminalSessionStore::handOverReleasedShells);
        const QIcon plain = QGuiApplication::windowIcon();
        Terminal::AppIconBadge::Services badgeServices;
        badgeServices.launcher = services.launcherBadge;
        badgeServices.baseIcon = plain.pixmap(512).toImage();
        badgeServices.setIcon = [plain](const QIcon &badged) { setWindowsIcon(plain, badged); };
        badge = std::make_unique<Terminal::AppIconBadge>(std::move(badgeServices));
    }
};

// The window reads its session store through the activity it shows on its tabs, and
// remote access reads it as one of its terminal sources.
class StoreActivity : public App::TerminalActivitySource, public Core::RemoteTerminalSource
{
public:
    StoreActivity(Terminal::TerminalSessionStore::Services services,
                  std::shared_ptr<SharedTerminalServices> shared,
                  Remote::Server::RemoteServer *server, std::shared_ptr<QPointer<QWidget>> pane)
        : m_shared(std::move(shared)), m_server(server), m_pane(std::move(pane)),
          m_store(std::move(services), this), m_remote(m_store, this)
    {
        connect(&m_store, &Terminal::TerminalSessionStore::liveSessionsChanged, this,
                &App::TerminalActivitySource::activitiesChanged);
        if (server)
            Remote::Server::forwardTerminalEvents(m_store, this, *server);
        m_shared->resumeWork.add(&m_store);
    }
    ~StoreActivity() override
    {
        m_shared->resumeWork.storeClosing(m_store);
        if (m_server)
            m_server->removeSource(this);
    }

    Terminal::TerminalSessionStore &store() { return m_store; }
    // The pane showing the sessions: they are in front of the user only while its
    // window is the active one.
    void setPane(QWidget *pane) { *m_pane = pane; }

    App::TerminalActivity activity(const QString &folder) const override
    {
        for (const Terminal::TerminalSessionInfo &info : m_store.liveSessions()) {
            if (info.path == folder)
                return App::TerminalActivity(int(info.activity));
        }
        return App::TerminalActivity::Idle;
    }
    bool isFolderBusy(const QString &folder) const override { return m_store.isBusy(folder); }
    QList<App::RunningProgram> runningPrograms() const override
    {
        QList<App::RunningProgram> programs;
        for (const Terminal::RunningProgram &program : m_store.runningPrograms())
            programs.append({program.path, program.name});
        return programs;
    }

    QList<Core::RemoteTerminalInfo> remoteSessions() const override
    {
        return m_remote.remoteSessions();
    }
    QByteArray remoteSnapshot(const QString &path) const override
    {
        return m_remote.remoteSnapshot(path);
    }
    void remoteInput(const QString &path, const QByteArray &data) override
    {
        m_remote.remoteInput(path, data);
    }
    void remoteResize(const QString &path, qint64 cols, qint64 rows) override
    {
        m_remote.remoteResize(path, cols, rows);
    }
    void remoteRestoreSize(const QString &path) override { m_remote.remoteRestoreSize(path); }

private:
    std::shared_ptr<SharedTerminalServices> m_shared;
    QPointer<Remote::Server::RemoteServer> m_server;
    std::shared_ptr<QPointer<QWidget>> m_pane;
    Terminal::TerminalSessionStore m_store;
    Terminal::RemoteSessionSource m_remote;
};

std::unique_ptr<App::TerminalActivitySource>
makeSessions(const std::shared_ptr<SharedTerminalServices> &shared, Core::UserDefaults *defaults,
             Remote::Server::RemoteServer *server)
{
    Terminal::TerminalSessionStore::Services store;
    store.makeSession = shared->makeSession;
    store.processes = shared->processes;
    store.defaults = defaults;
    // The pane that shows the store's sessions is made after the store; until then no
    // session is in front of the user.
    auto pane = std::make_shared<QPointer<QWidget>>();
    store.isWindowActive = [pane] {
        const QWidget *shown = *pane;
        return shown && isApplicationActive() && shown->isActiveWindow();
    };
    auto activity = std::make_unique<StoreActivity>(std::move(store), shared, server, pane);
    Terminal::TerminalSessionStore *made = &activity->store();
    // Coming back from another application or from another of our windows both move the
    // focus window; the widgets learn which window is active after that signal.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, made, [made, pane] {
        QTimer::singleShot(0, made, [made, pane] {
            const QWidget *shown = *pane;
            if (shown && shown->isActiveWindow())
                made->windowBecameActive();
        });
    });
    // At quitting nothing runs afterwards: the shells end before the process does.
    QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, made,
                     [made] { made->terminateAll(); });
    if (shared->notifier)
        Terminal::connectToNotifier(*made, *shared->notifier);
    Terminal::AppIconBadge *badge = shared->badge.get();
    QObject::connect(
        made, &Terminal::TerminalSessionStore::badgeChanged, badge,
        [badge, made](int unread, int running) { badge->update(made, unread, running); });
    // The badge outlives the windows: a closed window's counts leave the sum.
    QObject::connect(made, &QObject::destroyed, badge, [badge, made] { badge->forget(made); });
    return activity;
}

Terminal::Ui::BellTerminalView *shownView(Terminal::Ui::TerminalPane &pane,
                                          const TerminalPaneState &state)
{
    pane.display(state.tabId, state.folder, state.browserFolder);
    return pane.currentView();
}

// Clears the scroll-back; then the shell at its prompt redraws on Ctrl-L, while a
// running program is left alone and only the display is wiped.
void clearView(Terminal::Ui::BellTerminalView &view)
{
    Terminal::Emulator &emulator = view.session().emulator();
    emulator.feed(QByteArrayLiteral("\x1b[3J"));
    if (view.isShellInForeground())
        view.session().bridge().send(QByteArrayLiteral("\x0c"));
    else
        emulator.feed(QByteArrayLiteral("\x1b[H\x1b[2J"));
}

// A resumed shell gets this long to show its prompt before its command is given up.
constexpr auto resumeDeadline = std::chrono::seconds(20);

// Starts the folder's shell and types the saved command once its shell is ready.
void resumeOne(Terminal::TerminalSessionStore &store, const Terminal::ResumeWorkEntry &entry,
               const QSet<QString> &toolNames)
{
    store.session(entry.path);
    const QString command = Terminal::ResumeWork::resumeCommand(entry.command, toolNames);
    store.whenShellReady(entry.path, std::chrono::steady_clock::now() + resumeDeadline,
                         [screen = entry.screen, command](Terminal::ShellSession &session) {
                             (void)Terminal::TerminalSessionStore::replayResumeWork(session, screen,
                                                                                    command);
                         });
}

// Resumes the work in each folder that is still one, asked off the main thread on the
// threads of its disk: a folder on a mount that no longer answers holds up only itself,
// and resumes once the mount answers.
void resumeWork(Terminal::TerminalSessionStore &store,
                const QList<Terminal::ResumeWorkEntry> &chosen, const QSet<QString> &toolNames)
{
    for (const Terminal::ResumeWorkEntry &entry : chosen) {
        auto folder = std::make_shared<bool>(true);
        const auto answered = [store = &store, entry, toolNames, folder] {
            if (*folder)
                resumeOne(*store, entry, toolNames);
        };
        // Refused, the folder is taken to be there, as one whose disk is slow to answer.
        if (!Core::Work::shared().run(
                Core::WorkShare::disk(entry.path), &store,
                [path = entry.path, folder] {
                    *folder = Platform::pathKindOnDisk(path) == Platform::PathKind::Folder;
                },
                answered))
            answered();
    }
}

void presentResumeWork(Terminal::TerminalSessionStore &store, Core::UserDefaults &defaults,
                       QWidget *window, std::function<void(const QString &)> bringOnScreen)
{
    const QSet<QString> toolNames = store.userToolNames();
    Terminal::ResumeWork::loadAll(
        defaults, toolNames, window,
        [store = QPointer<Terminal::TerminalSessionStore>(&store), toolNames, window,
         bringOnScreen = std::move(bringOnScreen)](QList<Terminal::ResumeWorkEntry> saved) {
            Terminal::Ui::ResumeWorkPanel::present(
                std::move(saved), toolNames,
                [store, toolNames, bringOnScreen](const QList<Terminal::ResumeWorkEntry> &chosen) {
                    if (!store || chosen.isEmpty())
                        return;
                    resumeWork(*store, chosen, toolNames);
                    bringOnScreen(chosen.first().path);
                },
                {}, window);
        });
}

// The pane of the terminal subsystem, over the window's session store.
class StorePane : public TerminalPaneHandle
{
public:
    StorePane(Terminal::Ui::TerminalPane *pane, Terminal::TerminalSessionStore *store,
              Core::UserDefaults *defaults)
        : m_pane(pane), m_store(store), m_defaults(defaults)
    {
    }

    QWidget *widget() const override { return m_pane; }
    void show(const TerminalPaneState &state) override
    {
        m_pane->display(state.tabId, state.folder, state.browserFolder);
    }
    bool sendText(const TerminalPaneState &state, const QString &text) override
    {
        auto *view = shownView(*m_pane, state);
        return !view || view->session().bridge().typeText(text);
    }
    void clear(const TerminalPaneState &state) override
    {
        if (auto *view = shownView(*m_pane, state))
            clearView(*view);
    }
    bool holdsSession(const QString &path) const override
    {
        return m_store->existingSession(path) != nullptr;
    }
    void keepTabs(const QSet<QUuid> &tabs) override { m_store->closeTabs(tabs); }
    void offerResumeWork(QWidget *window,
                         std::function<void(const QString &)> bringOnScreen) override
    {
        presentResumeWork(*m_store, *m_defaults, window, std::move(bringOnScreen));
    }

private:
    Terminal::Ui::TerminalPane *m_pane;
    Terminal::TerminalSessionStore *m_store;
    Core::UserDefaults *m_defaults;
};

// The view's settings come from the shared font and theme; the pane applies their
// changes to its open views.
std::unique_ptr<TerminalPaneHandle> makePane(const std::shared_ptr<SharedTerminalServices> &shared,
                                             Core::UserDefaults *defaults, Platform::Sound *sound,
                                             QWidget *parent, App::TerminalActivitySource &sessions,
                                             std::function<void()> onSync)
{
    auto *activity = dynamic_cast<StoreActivity *>(&sessions);
    Q_ASSERT(activity);
    Terminal::TerminalSessionStore *store = &activity->store();
    Terminal::Ui::TerminalPane::Services paneServices;
    paneServices.store = store;
    paneServices.center = shared->center;
    paneServices.sound = sound;
    paneServices.defaults = defaults;
    paneServices.font = &shared->font;
    paneServices.themes = &shared->themes;
    paneServices.onSync = std::move(onSync);
    paneServices.keyboard = shared->keyboard;
    auto *pane = new Terminal::Ui::TerminalPane(std::move(paneServices), parent);
    activity->setPane(pane);
    return std::make_unique<StorePane>(pane, store, defaults);
}

} // namespace

void plugInTerminals(WindowParts &parts, const AppServices &services)
{
    plugInTerminals(parts, services, [](const QString &folder) {
        return Terminal::TerminalSessionStore::startLoginShell(Platform::makePseudoTerminal(),
                                                               folder);
    });
}

void plugInTerminals(
    WindowParts &parts, const AppServices &services,
    std::function<std::unique_ptr<Terminal::ShellSession>(const QString &)> makeSession)
{
    Q_ASSERT(makeSession);
    auto shared = std::make_shared<SharedTerminalServices>(services, std::move(makeSession));
    shared->keyboard = {services.inputSources, &services.defaults};
    parts.makeTerminalSessions = [shared, defaults = &services.defaults,
                                  server = services.remoteServer] {
        return makeSessions(shared, defaults, server);
    };
    parts.makeTerminalPane = [shared, defaults = &services.defaults, sound = &services.sound](
                                 QWidget *parent, App::TerminalActivitySource &sessions,
                                 std::function<void()> onSync) {
        return makePane(shared, defaults, sound, parent, sessions, std::move(onSync));
    };
}

} // namespace Window
