#pragma once

#include "pane_focus.h"
#include "window/app_services.h"

#include <QObject>

#include <functional>
#include <optional>

class QSplitter;

namespace Core {
class UserDefaults;
}

namespace Window::Ui {

// The terminal pane beside the browser of one window: showing and hiding it with the
// window's width, remembering the width the user gives it, and, through its PaneFocus,
// the keyboard focus between the two sides. Owned by the window's content view, which
// tells it when the setting, the active tab or the window's showing change.
class TerminalPaneController : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The split holds the pane only while a tab is active.
        std::function<bool()> hasActiveTab;
        // Tells the pane what to show now.
        std::function<void()> refreshPane;
    };

    TerminalPaneController(const PaneSides &sides, QSplitter &detail, Core::UserDefaults &defaults,
                           WindowClock clock, Hooks hooks, QObject *parent = nullptr);

    // Opening the pane widens the window by the pane's width so the browser keeps its
    // own; closing it gives that width back.
    void showTerminal();
    void toggleTerminal();
    // Shows or hides the pane after the setting or the active tab.
    void applyLayout();
    // The window is shown for the first time, at its real size.
    void windowShown();
    // The width the pane takes when the window first shows, in place of the one chosen
    // last in any window: the width this window had when its tabs were saved.
    void setFirstWidth(int width) { m_firstWidth = width; }

    PaneFocus &focus() { return m_focus; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isSplit() const;
    void setPaneWidth();
    void storePaneWidthIfAllowed();
    int preferredWidth() const;

    PaneSides m_sides;
    QSplitter &m_detail;
    Core::UserDefaults &m_defaults;
    WindowClock m_clock;
    Hooks m_hooks;
    PaneFocus m_focus;
    bool m_windowShown = false;
    bool m_layingOut = false; // the pane's width is being set, not chosen
    std::optional<int> m_firstWidth;
};

} // namespace Window::Ui
