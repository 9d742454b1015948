#include "window/terminal_part.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/process_table.h"
#include "terminal/app_icon_badge.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_notifier.h"
#include "terminal/terminal_theme.h"
#include "terminal/ui/bell_terminal_view.h"
#include "terminal/ui/terminal_pane.h"

#include <QByteArray>
#include <QGuiApplication>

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
// settings, the notifier that shows every window's notifications and the badge that
// sums every window's counts.
struct SharedTerminalServices
{
    Terminal::TerminalSessionStore::SessionFactory makeSession;
    Platform::ProcProcessTable processes;
    Terminal::TerminalFont font;
    Terminal::TerminalThemeStore themes;
    Terminal::Ui::BellTerminalView::KeyboardServices keyboard;
    std::unique_ptr<Terminal::TerminalNotifier> notifier;
    std::unique_ptr<Terminal::AppIconBadge> badge;

    SharedTerminalServices(const AppServices &services,
                           Terminal::TerminalSessionStore::SessionFactory factory)
        : makeSession(std::move(factory)),
          font(*services.defaults, Core::NotificationCenter::defaultCenter()),
          themes(*services.defaults, Core::NotificationCenter::defaultCenter())
    {
        if (services.notifications) {
            notifier = std::make_unique<Terminal::TerminalNotifier>(*services.notifications,
                                                                    *services.defaults);
            // A click brings the session forward in the window that holds it.
            QObject::connect(notifier.get(), &Terminal::TerminalNotifier::sessionActivated,
                             [](const QString &path) {
                                 Core::NotificationCenter::defaultCenter().post(
                                     Core::Names::tessalineActivateTerminalSession,
                                     QVariant::fromValue(Core::TerminalSessionRef{path}));
                             });
        }
        // Windows closed before quitting left their shells in their grace period.
        QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit,
                         &Terminal::TerminalSessionStore::waitForReleasedShells);
        const QIcon plain = QGuiApplication::windowIcon();
        Terminal::AppIconBadge::Services badgeServices;
        badgeServices.launcher = services.launcherBadge;
        badgeServices.baseIcon = plain.pixmap(512).toImage();
        badgeServices.setIcon = [plain](const QIcon &badged) { setWindowsIcon(plain, badged); };
        badge = std::make_unique<Terminal::AppIconBadge>(std::move(badgeServices));
    }
};

// The window reads its session store through the activity it shows on its tabs.
class StoreActivity : public App::TerminalActivitySource
{
public:
    explicit StoreActivity(Terminal::TerminalSessionStore::Services services)
        : m_store(std::move(services), this)
    {
        connect(&m_store, &Terminal::TerminalSessionStore::liveSessionsChanged, this,
                &App::TerminalActivitySource::activitiesChanged);
    }

    Terminal::TerminalSessionStore &store() { return m_store; }

    App::TerminalActivity activity(const QString &folder) const override
    {
        for (const Terminal::TerminalSessionInfo &info : m_store.liveSessions()) {
            if (info.path == folder)
                return App::TerminalActivity(int(info.activity));
        }
        return App::TerminalActivity::Idle;
    }
    bool isFolderBusy(const QString &folder) const override { return m_store.isBusy(folder); }

private:
    Terminal::TerminalSessionStore m_store;
};

std::unique_ptr<App::TerminalActivitySource>
makeSessions(const std::shared_ptr<SharedTerminalServices> &shared,
             const Core::UserDefaults *defaults)
{
    Terminal::TerminalSessionStore::Services store;
    store.makeSession = shared->makeSession;
    store.processes = &shared->processes;
    store.defaults = defaults;
    store.isApplicationActive = &isApplicationActive;
    auto activity = std::make_unique<StoreActivity>(std::move(store));
    Terminal::TerminalSessionStore *made = &activity->store();
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, made,
                     [made](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             made->applicationBecameActive();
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

// The view's settings come from the shared font and theme; the pane applies their
// changes to its open views.
TerminalPaneHandle makePane(const std::shared_ptr<SharedTerminalServices> &shared,
                            const Core::UserDefaults *defaults, Platform::Sound *sound,
                            QWidget *parent, App::TerminalActivitySource &sessions,
                            std::function<void()> onSync)
{
    auto *activity = dynamic_cast<StoreActivity *>(&sessions);
    Q_ASSERT(activity);
    Terminal::TerminalSessionStore *store = &activity->store();
    Terminal::Ui::TerminalPane::Services paneServices;
    paneServices.store = store;
    paneServices.sound = sound;
    paneServices.defaults = defaults;
    paneServices.font = &shared->font;
    paneServices.themes = &shared->themes;
    paneServices.onSync = std::move(onSync);
    paneServices.keyboard = shared->keyboard;
    auto *pane = new Terminal::Ui::TerminalPane(std::move(paneServices), parent);
    TerminalPaneHandle handle;
    handle.widget = pane;
    handle.show = [pane](const TerminalPaneState &state) {
        pane->display(state.tabId, state.folder, state.browserFolder);
    };
    handle.sendText = [pane](const TerminalPaneState &state, const QString &text) {
        if (auto *view = shownView(*pane, state))
            view->session().bridge().sendText(text);
    };
    handle.clear = [pane](const TerminalPaneState &state) {
        if (auto *view = shownView(*pane, state))
            clearView(*view);
    };
    handle.holdsSession = [store](const QString &path) {
        return store->existingSession(path) != nullptr;
    };
    handle.keepTabs = [store](const QSet<QUuid> &tabs) { store->closeTabs(tabs); };
    return handle;
}

} // namespace

void plugInTerminals(WindowParts &parts, const AppServices &services)
{
    plugInTerminals(parts, services, &Terminal::TerminalSessionStore::startLoginShell);
}

void plugInTerminals(
    WindowParts &parts, const AppServices &services,
    std::function<std::unique_ptr<Terminal::ShellSession>(const QString &)> makeSession)
{
    Q_ASSERT(services.defaults && services.sound && makeSession);
    auto shared = std::make_shared<SharedTerminalServices>(services, std::move(makeSession));
    shared->keyboard = {services.inputSources, services.defaults};
    parts.makeTerminalSessions = [shared, defaults = services.defaults] {
        return makeSessions(shared, defaults);
    };
    parts.makeTerminalPane = [shared, defaults = services.defaults, sound = services.sound](
                                 QWidget *parent, App::TerminalActivitySource &sessions,
                                 std::function<void()> onSync) {
        return makePane(shared, defaults, sound, parent, sessions, std::move(onSync));
    };
}

} // namespace Window
