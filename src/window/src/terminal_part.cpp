#include "window/terminal_part.h"

#include "core/notification_center.h"
#include "platform/process_table.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_theme.h"
#include "terminal/ui/bell_terminal_view.h"
#include "terminal/ui/terminal_pane.h"

#include <QByteArray>

#include <memory>

namespace Window {

namespace {

// What every window's terminals share.
struct SharedTerminalServices
{
    Platform::ProcProcessTable processes;
    Terminal::TerminalFont font;
    Terminal::TerminalThemeStore themes;
    Terminal::Ui::BellTerminalView::KeyboardServices keyboard;

    explicit SharedTerminalServices(Core::UserDefaults &defaults)
        : font(defaults, Core::NotificationCenter::defaultCenter()),
          themes(defaults, Core::NotificationCenter::defaultCenter())
    {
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

TerminalPaneHandle makePane(const std::shared_ptr<SharedTerminalServices> &shared,
                            Platform::Sound *sound, QWidget *parent,
                            App::TerminalActivitySource &sessions, std::function<void()> onSync)
{
    auto *activity = dynamic_cast<StoreActivity *>(&sessions);
    Q_ASSERT(activity);
    Terminal::TerminalSessionStore *store = &activity->store();
    auto *pane = new Terminal::Ui::TerminalPane(
        {store, sound, &shared->font, &shared->themes, std::move(onSync), shared->keyboard},
        parent);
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
    return handle;
}

} // namespace

void plugInTerminals(WindowParts &parts, const AppServices &services)
{
    Q_ASSERT(services.defaults && services.sound);
    auto shared = std::make_shared<SharedTerminalServices>(*services.defaults);
    shared->keyboard = {services.inputSources, services.defaults};
    if (!parts.makeTerminalSessions) {
        parts.makeTerminalSessions = [shared, defaults = services.defaults] {
            Terminal::TerminalSessionStore::Services store;
            store.makeSession = &Terminal::TerminalSessionStore::startLoginShell;
            store.processes = &shared->processes;
            store.defaults = defaults;
            return std::unique_ptr<App::TerminalActivitySource>(
                std::make_unique<StoreActivity>(std::move(store)));
        };
    }
    if (!parts.makeTerminalPane) {
        parts.makeTerminalPane =
            [shared, sound = services.sound](QWidget *parent, App::TerminalActivitySource &sessions,
                                             std::function<void()> onSync) {
                return makePane(shared, sound, parent, sessions, std::move(onSync));
            };
    }
}

} // namespace Window
