#pragma once

#include "app/focus_attempts.h"
#include "app/pane_focus_rule.h"
#include "window/app_services.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QStackedWidget;

namespace Core {
class UserDefaults;
}

namespace Window::Ui {

class PaneDimmer;

// The widgets of one window that the terminal pane's placement and focus work on.
struct PaneSides
{
    QWidget *host = nullptr; // the window's content; its window() is the window
    QWidget *browserColumn = nullptr;
    QStackedWidget *tabContent = nullptr; // holds the file list
    QWidget *terminalPane = nullptr;
};

// The keyboard focus between the file list and the terminal pane of one window: it
// follows the pointer when the setting allows, answers the focus commands, keeps the
// flag of whether the terminal holds the focus and dims the side without it. The
// widgets gather the facts; the rules of pane_focus_rule.h decide. Owned by the
// window's terminal pane controller.
class PaneFocus : public QObject
{
    Q_OBJECT
public:
    PaneFocus(const PaneSides &sides, Core::UserDefaults &defaults, WindowClock clock,
              std::function<void()> showTerminal, QObject *parent = nullptr);

    // The split was shown or hidden.
    void splitChanged(bool split);
    // The split is about to be hidden.
    void splitClosing();
    // The pointer entered one side.
    void pointerEntered(QWidget *side);
    // The burst of mouse-follow runs after the window became active, the active tab
    // changed or the pane was shown.
    void refreshSoon();
    void command(App::FocusCommand command);
    // Focuses the window's terminal view; when there is none yet or it refuses, tries
    // again on the next turn of the event loop, `retries` more times.
    void focusTerminal(int retries);

    bool isTerminalFocused() const { return m_terminalFocused; }
    // The window's terminal view: a widget marked as one, searched depth first from
    // the last child; nothing while the pane has none.
    QWidget *terminalView() const;

private:
    void syncTerminalFocusState();
    void setTerminalFocused(bool focused);
    void dim();
    void runDueAttempts();
    void applyMouseFollow();
    void focusFileList();
    bool focusTerminalView();
    App::FocusConditions focusConditions() const;
    App::FocusHolder focusHolder() const;
    QWidget *window() const;

    PaneSides m_sides;
    Core::UserDefaults &m_defaults;
    WindowClock m_clock;
    std::function<void()> m_showTerminal;
    bool m_split = false;
    bool m_terminalFocused = false;
    PaneDimmer *m_browserDimmer;
    PaneDimmer *m_paneDimmer;
    QTimer m_poll;
    QTimer m_attemptTimer;
    App::FocusAttempts m_attempts;
};

} // namespace Window::Ui
