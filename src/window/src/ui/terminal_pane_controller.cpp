#include "ui/terminal_pane_controller.h"

#include "app/window_geometry.h"
#include "core/user_defaults.h"
#include "ui/first_window_size.h"
#include "ui/window_settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>

namespace Window::Ui {

namespace {

// One hold for the whole process: the pane of any window stores no width while a
// window is being widened or narrowed for it.
App::TerminalPaneWidthHold &paneWidthHold()
{
    static App::TerminalPaneWidthHold hold;
    return hold;
}

// Moving a window is left to the window manager everywhere but on X11; resizing works
// on every platform.
void applyFrame(QWidget *window, const QRect &frame)
{
    if (frame == window->geometry())
        return;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        window->setGeometry(frame);
    else
        window->resize(frame.size());
}

} // namespace

TerminalPaneController::TerminalPaneController(const PaneSides &sides, QSplitter &detail,
                                               Core::UserDefaults &defaults, WindowClock clock,
                                               Hooks hooks, QObject *parent)
    : QObject(parent), m_sides(sides), m_detail(detail), m_defaults(defaults),
      m_clock(std::move(clock)), m_hooks(std::move(hooks)),
      m_focus(sides, defaults, m_clock, [this] { showTerminal(); })
{
    m_sides.browserColumn->installEventFilter(this);
    m_sides.terminalPane->installEventFilter(this);
}

bool TerminalPaneController::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *window = m_sides.host->window();
    if (watched == window && event->type() == QEvent::ActivationChange &&
        window->isActiveWindow()) {
        m_focus.refreshSoon();
    } else if ((watched == m_sides.browserColumn || watched == m_sides.terminalPane) &&
               event->type() == QEvent::Enter) {
        m_focus.pointerEntered(static_cast<QWidget *>(watched));
    } else if (watched == m_sides.terminalPane && event->type() == QEvent::Resize) {
        storePaneWidthIfAllowed();
    }
    return QObject::eventFilter(watched, event);
}

void TerminalPaneController::windowShown()
{
    if (m_windowShown)
        return;
    m_windowShown = true;
    m_sides.host->window()->installEventFilter(this);
    // The split is laid out at the pane's width once the window has its real size.
    if (isSplit())
        setPaneWidth();
    m_firstWidth.reset();
}

bool TerminalPaneController::isSplit() const
{
    return m_sides.terminalPane->isVisibleTo(m_sides.host);
}

// The width the pane should have: the one the user chose last, within bounds.
int TerminalPaneController::preferredWidth() const
{
    if (m_firstWidth && *m_firstWidth >= App::minimumTerminalPaneWidth)
        return *m_firstWidth;
    return App::effectiveTerminalPaneWidth(
        m_defaults.value(QLatin1String(Settings::terminalPaneWidthKey)));
}

void TerminalPaneController::applyLayout()
{
    const bool split = Settings::terminalEnabled.read(m_defaults) && m_hooks.hasActiveTab();
    if (split == isSplit()) {
        m_hooks.refreshPane();
        return;
    }
    if (!split)
        m_focus.splitClosing();
    m_sides.terminalPane->setVisible(split);
    if (split) {
        setPaneWidth();
        m_hooks.refreshPane();
    }
    m_focus.splitChanged(split);
}

// The pane takes its width when the browser keeps its minimum beside it, else what the
// browser leaves. Laying it out is no choice of the user's: a width cut to fit is not
// stored, and the chosen one applies again in a wider window.
void TerminalPaneController::setPaneWidth()
{
    const int total = m_detail.width();
    const int width = fittedPaneWidth(preferredWidth(), total, m_detail.handleWidth());
    const QScopedValueRollback layingOut(m_layingOut, true);
    m_detail.setSizes({std::max(App::minimumBrowserWidth, total - width), width});
}

// The pane remembers a width the user chose; the window's own widening and narrowing
// and the first layout are not such a choice.
void TerminalPaneController::storePaneWidthIfAllowed()
{
    if (!m_windowShown || m_layingOut || !m_sides.terminalPane->isVisible())
        return;
    const int width = m_sides.terminalPane->width();
    if (paneWidthHold().mayStoreWidth(width, m_clock()))
        m_defaults.setValue(QLatin1String(Settings::terminalPaneWidthKey), double(width));
}

void TerminalPaneController::showTerminal()
{
    paneWidthHold().hold(m_clock());
    QWidget *win = m_sides.host->window();
    QScreen *screen = win->screen() ? win->screen() : QGuiApplication::primaryScreen();
    if (win->isWindow() && !win->isFullScreen() && screen) {
        applyFrame(win, App::widenedWindowFrame(win->geometry(), preferredWidth(),
                                                screen->availableGeometry()));
    }
    Settings::terminalEnabled.write(m_defaults, true);
    applyLayout();
}

void TerminalPaneController::toggleTerminal()
{
    if (!Settings::terminalEnabled.read(m_defaults)) {
        showTerminal();
        return;
    }
    const int width = preferredWidth();
    paneWidthHold().hold(m_clock());
    Settings::terminalEnabled.write(m_defaults, false);
    applyLayout();
    QWidget *win = m_sides.host->window();
    if (win->isWindow() && !win->isFullScreen())
        applyFrame(win, App::narrowedWindowFrame(win->geometry(), width));
}

} // namespace Window::Ui
