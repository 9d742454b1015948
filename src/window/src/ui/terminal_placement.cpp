// The terminal pane beside the browser: showing and hiding it with the window's width,
// remembering its width, dimming the side without focus and moving the focus after
// the pointer.
#include "ui/content_view.h"

#include "app/app_settings.h"
#include "app/window_geometry.h"
#include "core/logging.h"
#include "ui/key_window.h"
#include "ui/window_settings.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>

namespace Window::Ui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double dimmedOpacity = 0.65;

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

void setOpacity(QWidget *widget, double opacity)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (opacity >= 1.0) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// The width the pane should have: the one the user chose last, within bounds.
int storedPaneWidth(const Core::UserDefaults &defaults)
{
    return App::effectiveTerminalPaneWidth(
        defaults.value(QLatin1String(Settings::terminalPaneWidthKey)));
}

// While the pane is shown, the side without the focus is dimmed.
void dimUnfocusedSide(QWidget *browser, QWidget *pane, bool split, bool terminalFocused)
{
    setOpacity(browser, split && terminalFocused ? dimmedOpacity : 1.0);
    setOpacity(pane, split && !terminalFocused ? dimmedOpacity : 1.0);
}

// Focuses the widget, or the one it hands its focus to, even if it was made to take none.
QWidget *giveFocus(QWidget *widget)
{
    QWidget *target = widget->focusProxy() ? widget->focusProxy() : widget;
    if (target->focusPolicy() == Qt::NoFocus)
        target->setFocusPolicy(Qt::StrongFocus);
    target->setFocus(Qt::OtherFocusReason);
    return target;
}

bool isEditableText(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

bool isTextField(const QWidget *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    return combo && combo->isEditable();
}

} // namespace

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::ActivationChange &&
        window()->isActiveWindow()) {
        refreshPaneFocusSoon();
    } else if (watched == m_browserColumn && event->type() == QEvent::Enter) {
        followMouseInto(m_browserColumn);
    } else if (watched == m_terminalPane && event->type() == QEvent::Enter) {
        followMouseInto(m_terminalPane);
    } else if (watched == m_terminalPane && event->type() == QEvent::Resize) {
        storePaneWidthIfAllowed();
    }
    return QWidget::eventFilter(watched, event);
}

void ContentView::applyTerminalLayout()
{
    const bool split = Settings::terminalEnabled.read(*m_services.defaults) && m_tabs->activeTab();
    if (split == m_terminalPane->isVisibleTo(this)) {
        refreshTerminalPane();
        return;
    }
    m_terminalPane->setVisible(split);
    if (split) {
        setPaneWidth();
        refreshTerminalPane();
        m_focusPoll.start();
        refreshPaneFocusSoon();
    } else {
        m_focusPoll.stop();
    }
    dimUnfocusedSide(m_browserColumn, m_terminalPane, split, m_terminalPaneFocused);
}

void ContentView::setPaneWidth()
{
    const int width = storedPaneWidth(*m_services.defaults);
    const int total = m_detail->width();
    m_detail->setSizes({std::max(App::minimumBrowserWidth, total - width), width});
}

void ContentView::refreshTerminalPane()
{
    const App::BrowserTab *active = m_tabs->activeTab();
    if (!active || !m_terminalPane->isVisibleTo(this) || !m_showTerminalState)
        return;
    m_showTerminalState({active->id, terminalFolder(), m_state->activeFolder()});
}

// The pane remembers a width the user chose; the window's own widening and narrowing
// and the first layout are not such a choice.
void ContentView::storePaneWidthIfAllowed()
{
    if (!m_firstShown || !m_terminalPane->isVisible())
        return;
    const int width = m_terminalPane->width();
    if (paneWidthHold().mayStoreWidth(width, Clock::now()))
        m_services.defaults->setValue(QLatin1String(Settings::terminalPaneWidthKey), double(width));
}

// Opening the pane widens the window by the pane's width so the browser keeps its own.
void ContentView::showTerminal()
{
    paneWidthHold().hold(Clock::now());
    QWidget *win = window();
    QScreen *screen = win->screen() ? win->screen() : QGuiApplication::primaryScreen();
    if (win->isWindow() && !win->isFullScreen() && screen) {
        const int width = storedPaneWidth(*m_services.defaults);
        applyFrame(win,
                   App::widenedWindowFrame(win->geometry(), width, screen->availableGeometry()));
    }
    Settings::terminalEnabled.write(*m_services.defaults, true);
    applyTerminalLayout();
}

void ContentView::toggleTerminal()
{
    if (!Settings::terminalEnabled.read(*m_services.defaults)) {
        showTerminal();
        return;
    }
    const int width = storedPaneWidth(*m_services.defaults);
    paneWidthHold().hold(Clock::now());
    Settings::terminalEnabled.write(*m_services.defaults, false);
    applyTerminalLayout();
    QWidget *win = window();
    if (win->isWindow() && !win->isFullScreen())
        applyFrame(win, App::narrowedWindowFrame(win->geometry(), width));
}

App::FocusHolder ContentView::focusHolder() const
{
    const QWidget *focus = window()->focusWidget();
    if (!focus)
        return App::FocusHolder::Nothing;
    if (isTextField(focus))
        return App::FocusHolder::TextField;
    if (isEditableText(focus))
        return App::FocusHolder::EditableText;
    if (m_terminalPane == focus || m_terminalPane->isAncestorOf(focus))
        return App::FocusHolder::Terminal;
    if (m_tabContent == focus || m_tabContent->isAncestorOf(focus))
        return App::FocusHolder::FileList;
    return App::FocusHolder::Other;
}

App::FocusConditions ContentView::focusConditions() const
{
    App::FocusConditions conditions;
    conditions.followsMouse = App::Settings::paneFocusFollowsMouse.read(*m_services.defaults);
    conditions.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    conditions.windowIsKey = window()->isActiveWindow();
    conditions.modalShown = QApplication::activeModalWidget() != nullptr;
    conditions.mouseButtonPressed = QGuiApplication::mouseButtons() != Qt::NoButton;
    conditions.focus = focusHolder();
    return conditions;
}

void ContentView::setTerminalPaneFocused(bool focused)
{
    if (focused == m_terminalPaneFocused)
        return;
    m_terminalPaneFocused = focused;
    const bool split = m_terminalPane->isVisibleTo(this);
    dimUnfocusedSide(m_browserColumn, m_terminalPane, split, focused);
}

void ContentView::syncTerminalFocusState()
{
    if (window()->isActiveWindow())
        setTerminalPaneFocused(focusHolder() == App::FocusHolder::Terminal);
}

// The user is typing into a field: the file list does not take the focus from it.
void ContentView::focusFileList()
{
    const App::FocusHolder holder = focusHolder();
    if (holder == App::FocusHolder::TextField || holder == App::FocusHolder::EditableText)
        return;
    if (QWidget *content = m_tabContent->currentWidget())
        giveFocus(content);
}

bool ContentView::focusTerminalView()
{
    if (!m_terminalPane->isVisible())
        return false;
    return giveFocus(m_terminalPane)->hasFocus();
}

void ContentView::followMouseInto(QWidget *side)
{
    const App::FocusConditions conditions = focusConditions();
    if (side == m_browserColumn && App::focusFileListOnEnteringBrowser(conditions)) {
        focusFileList();
        syncTerminalFocusState();
    } else if (side == m_terminalPane && m_terminalPane->isVisible() &&
               App::focusTerminalOnEnteringPane(conditions)) {
        focusTerminalView();
        syncTerminalFocusState();
    }
}

// Five attempts shortly after the trigger: the terminal view may only be built on a
// later turn of the event loop, and the window manager may hand over the focus late.
void ContentView::refreshPaneFocusSoon()
{
    if (!Settings::terminalEnabled.read(*m_services.defaults))
        return;
    m_focusAttempts.schedule(Clock::now());
    runDueFocusAttempts();
}

void ContentView::runDueFocusAttempts()
{
    if (m_focusAttempts.takeDue(Clock::now()) > 0 && m_terminalPane->isVisible()) {
        App::MouseFollowFacts facts;
        facts.conditions = focusConditions();
        facts.hasTerminalView = true;
        const QPoint pointer = window()->mapFromGlobal(QCursor::pos());
        facts.pointerInsideContent = window()->rect().contains(pointer);
        facts.pointerX = pointer.x();
        facts.terminalLeftEdge = m_terminalPane->mapTo(window(), QPoint(0, 0)).x();
        const App::MouseFollow outcome = App::applyMouseFollow(facts);
        if (outcome == App::MouseFollow::FocusTerminal)
            focusTerminalView();
        else if (outcome == App::MouseFollow::FocusFileList)
            focusFileList();
        if (App::reachedDecision(outcome))
            syncTerminalFocusState();
        else
            qCInfo(lcPaneFocus) << "mouse-follow: skipped, focus"
                                << App::focusHolderName(facts.conditions.focus);
    }
    if (const auto next = m_focusAttempts.nextDue()) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
        m_focusAttemptTimer.start(std::max<int>(0, int(wait.count())));
    }
}

void ContentView::focusCommand(App::FocusCommand command)
{
    App::FocusCommandFacts facts;
    facts.hasKeyWindow = window()->isActiveWindow() || commandWindow() == window();
    facts.modalShown = QApplication::activeModalWidget() != nullptr;
    facts.terminalEnabled = Settings::terminalEnabled.read(*m_services.defaults);
    facts.focus = focusHolder();
    switch (App::focusCommandAction(command, facts)) {
    case App::FocusCommandAction::Nothing:
        return;
    case App::FocusCommandAction::FocusFileList:
        focusFileList();
        break;
    case App::FocusCommandAction::FocusTerminal:
        focusTerminalView();
        break;
    case App::FocusCommandAction::ShowTerminalAndFocusIt:
        showTerminal();
        // The pane is laid out on a later turn of the event loop.
        QTimer::singleShot(0, this, [this] { focusTerminalView(); });
        break;
    }
    syncTerminalFocusState();
}

} // namespace Window::Ui
