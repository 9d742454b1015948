#pragma once

#include "app/browser_context.h"
#include "app/terminal_activity.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace Window {

// What the terminal pane shows: the active tab's terminal folder, the browser's folder
// it can follow, and the action that follows it.
struct TerminalPaneState
{
    QUuid tabId;
    QString folder;
    QString browserFolder;
};

// The terminal pane of a window, made once and told each time what it shows. The
// commands type into and clear the terminal of the state's folder, starting its shell
// when missing. The terminal subsystem gives the one implementation; tests give fakes.
class TerminalPaneHandle
{
public:
    virtual ~TerminalPaneHandle() = default;

    // The pane's widget, a child of the parent it was made with.
    virtual QWidget *widget() const = 0;
    virtual void show(const TerminalPaneState &state) = 0;
    // False when the text was refused (it holds a control character).
    virtual bool sendText(const TerminalPaneState &state, const QString &text) = 0;
    virtual void clear(const TerminalPaneState &state) = 0;
    // Whether the window's store has a session for the folder.
    virtual bool holdsSession(const QString &path) const = 0;
    // Hands the store the tabs that still exist, so that the idle sessions of closed
    // tabs end.
    virtual void keepTabs(const QSet<QUuid> &tabs) = 0;
    // Offers the work saved at the last quit over `window`; for the chosen folders the
    // shells start and type their commands, then `bringOnScreen` gets the first folder.
    virtual void offerResumeWork(QWidget *window,
                                 std::function<void(const QString &)> bringOnScreen) = 0;
};

// The application's one preview panel, shared by every window: Space in a browser
// previews the chosen file, and closes a visible preview wherever the focus is. The
// preview subsystem gives the one implementation.
class PreviewPanelHandle
{
public:
    virtual ~PreviewPanelHandle() = default;

    virtual bool isVisible() const = 0;
    virtual void close() = 0;
    // Previews a file for the browser that asks, and moves the preview along with that
    // browser's selection.
    virtual void show(const QString &path, const QObject *requester) = 0;
    virtual void follow(const QString &path, const QObject *requester) = 0;
    // Makes the panel ahead of its first use.
    virtual void prepare() = 0;
};

// The makers of the window's parts that other subsystems provide: a tab's browser, the
// terminal pane, the window's terminal sessions and the preview panel. A terminal view
// marks itself with the property "velmoraTerminalView" (true), so that the key monitor
// lets every key through to it. The terminal makers are required (plugInTerminals
// gives them); without a browser maker the window makes its tabs' browsers with
// browserMaker (browser_part.h).
struct WindowParts
{
    std::function<QWidget *(const App::BrowserContext &, QWidget *parent)> makeBrowserView;
    // The pane shows the sessions of the window's store, made before it by
    // makeTerminalSessions.
    std::function<std::unique_ptr<TerminalPaneHandle>(
        QWidget *parent, App::TerminalActivitySource &sessions, std::function<void()> onSync)>
        makeTerminalPane;
    // One session store per window, owned by the window.
    std::function<std::unique_ptr<App::TerminalActivitySource>()> makeTerminalSessions;
    // The shared preview panel; without one, Space previews nothing.
    std::shared_ptr<PreviewPanelHandle> preview;
};

} // namespace Window
