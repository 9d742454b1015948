#pragma once

#include "app/terminal_activity.h"
#include "window/app_services.h"

#include <QList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace App {
class BrowserTabsModel;
class MainWindowState;
} // namespace App

namespace Window::Ui {

// The terminals of one window: its session store, the pane that shows the active tab's
// session, and what the window's commands do with them (typing, clearing, bringing a
// session forward, resuming saved work). Owned by the window's content view, which
// places the pane and decides when it shows; it goes before the content view's widgets,
// as the sessions the pane shows must.
class WindowTerminal
{
public:
    struct Hooks
    {
        // Opens the pane, for the commands that need it while the terminal is off.
        std::function<void()> showTerminal;
        // Shows a folder in the active tab once the disk says it is one; beeps for a
        // path that is not a folder. `answered` runs after, with which it was.
        std::function<void(const QString &path, std::function<void(bool isFolder)> answered)>
            openDirectory;
    };

    WindowTerminal(const AppServices &services, App::BrowserTabsModel &tabs,
                   App::MainWindowState &state, Hooks hooks, QWidget *host);
    ~WindowTerminal();

    App::TerminalActivitySource &sessions() { return *m_sessions; }
    // Makes the pane, hidden, as a child of the host; once only.
    QWidget *makePane();
    QWidget *pane() const { return m_pane->widget(); }

    // Tells the pane what the active tab shows, while it is on screen.
    void refreshPane();
    // The sessions of closed tabs end once their shell has nothing to do.
    void releaseClosedTabSessions();
    // Brings a folder's session forward: its tab becomes active, else the active tab's
    // terminal is pinned there.
    void activateSession(const QString &path);
    // Types text (a QString) into the active tab's terminal, without running it.
    void sendText(const QVariant &object);
    void clear();
    // Whether this window brings the session of the path forward.
    bool isSessionWindow(const QString &path, const QObject *givenIn) const;
    bool holdsSession(const QString &path) const;
    // Offers the work saved at the last quit; the chosen folders come on screen.
    void offerResumeWork();

private:
    void bringResumedFolderOnScreen(const QString &path);
    QString terminalFolder() const;
    // What the pane shows for the active tab; only while a tab is active.
    TerminalPaneState paneState() const;

    AppServices m_services;
    App::BrowserTabsModel &m_tabs;
    App::MainWindowState &m_state;
    Hooks m_hooks;
    QWidget *m_host;
    std::unique_ptr<App::TerminalActivitySource> m_sessions;
    std::unique_ptr<TerminalPaneHandle> m_pane;
    // The tab list the session store last heard of.
    QList<QUuid> m_tabIds;
};

} // namespace Window::Ui
