/*
 * Moves the keyboard focus between the file list and the terminal pane of one window. The widgets
 * supply the facts (who holds the focus, the window and application state, the pointer position),
 * the App rules pick the outcome, and this code carries it out and then calls
 * syncTerminalFocusState, whose m_terminalFocused flag drives both dimmers through dim. m_poll
 * re-reads the focus on each interval while the split is shown; m_attemptTimer wakes for the
 * mouse-follow attempts refreshSoon schedules. Moves to the terminal are retried on later turns of
 * the event loop because its view may appear late.
 */
#include "ui/pane_focus.h"

#include "app/app_settings.h"
#include "core/logging.h"
#include "core/user_defaults.h"
#include "ui/due_timer.h"
#include "ui/key_monitor_filter.h"
#include "ui/key_window.h"
#include "ui/pane_dimmer.h"
#include "ui/window_settings.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>

namespace Window::Ui {

namespace {

// Focuses the widget, or the one it hands its focus to, even if it was made to take none.
QWidget *giveFocus(QWidget *widget)
{
    // A focus proxy takes the focus in the widget's place and is what is returned; a NoFocus
    // policy is raised to StrongFocus for good, so the widget keeps taking the focus afterwards.
    QWidget *target = widget->focusProxy() ? widget->focusProxy() : widget;
    if (target->focusPolicy() == Qt::NoFocus)
        target->setFocusPolicy(Qt::StrongFocus);
    target->setFocus(Qt::OtherFocusReason);
    return target;
}

bool isEditableText(const QWidget *widget)
{
    // A read-only text view is not editable here, so focusHolder goes on to its later checks and
    // may count it as Terminal or FileList.
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

bool isTextField(const QWidget *widget)
{
    // Spin boxes count as text fields; a combo box does only while it is editable.
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    return combo && combo->isEditable();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The log of the mouse-follow rule, one line for each step it takes.
void logNotReady()
{
    qCInfo(lcPaneFocus).noquote() << QStringLiteral(
        "mouse-follow: 見送り（ウインドウかターミナルが未用意）");
}

void logSkipped(const App::FocusConditions &c)
{
    qCInfo(lcPaneFocus).noquote()
        << QStringLiteral("mouse-follow: 見送り（設定=%1 アプリ前面=%2 キーウインドウ=%3 "
                          "入力中=%4 現在のフォーカス=%5）")
               .arg(yesNo(c.followsMouse), yesNo(c.applicationActive), yesNo(c.windowIsKey),
                    yesNo(c.userIsTyping()), App::focusHolderName(c.focus));
}

// The terminal-side flag is pointerX >= terminalLeftEdge, both in window coordinates, and it is
// worked out only for this log line.
void logPointer(const App::MouseFollowFacts &facts, bool terminalFocused)
{
    if (!facts.pointerInsideContent) {
        qCInfo(lcPaneFocus).noquote() << QStringLiteral("mouse-follow: マウスはウインドウの外");
        return;
    }
    qCInfo(lcPaneFocus).noquote()
        << QStringLiteral("mouse-follow: マウス x=%1 ターミナル左端=%2 ターミナル上=%3 "
                          "ターミナルにフォーカス=%4")
               .arg(qint64(facts.pointerX))
               .arg(qint64(facts.terminalLeftEdge))
               .arg(yesNo(facts.pointerX >= facts.terminalLeftEdge), yesNo(terminalFocused));
}

} // namespace

// Each dimmer is a child of the side it covers, so the sides delete them, not this object. The
// poll does not start until splitChanged(true).
PaneFocus::PaneFocus(const PaneSides &sides, Core::UserDefaults &defaults, WindowClock clock,
                     std::function<void()> showTerminal, QObject *parent)
    : QObject(parent), m_sides(sides), m_defaults(defaults), m_clock(std::move(clock)),
      m_showTerminal(std::move(showTerminal)), m_browserDimmer(new PaneDimmer(sides.browserColumn)),
      m_paneDimmer(new PaneDimmer(sides.terminalPane))
{
    m_poll.setInterval(App::focusPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &PaneFocus::syncTerminalFocusState);
    m_attemptTimer.setSingleShot(true);
    connect(&m_attemptTimer, &QTimer::timeout, this, &PaneFocus::runDueAttempts);
}

QWidget *PaneFocus::window() const
{
    return m_sides.host->window();
}

void PaneFocus::splitChanged(bool split)
{
    m_split = split;
    // Showing the split starts the poll and a burst of attempts; hiding it stops the poll but
    // leaves attempts already scheduled to run.
    if (split) {
        m_poll.start();
        refreshSoon();
    } else {
        m_poll.stop();
    }
    // dim runs either way: with m_split false, both dimmers clear.
    dim();
}

// Hidden with the focus, the pane would hand it to the next widget of the window's chain
// (a path-bar button, which Return presses): the file list takes it instead.
void PaneFocus::splitClosing()
{
    if (focusHolder() == App::FocusHolder::Terminal)
        focusFileList();
}

// While the pane is shown, the side without the focus is dimmed.
void PaneFocus::dim()
{
    m_browserDimmer->setDimmed(m_split && m_terminalFocused);
    m_paneDimmer->setDimmed(m_split && !m_terminalFocused);
}

App::FocusHolder PaneFocus::focusHolder() const
{
    // The order of the checks matters: a line edit inside the terminal pane reports TextField, not
    // Terminal, because the text checks come first.
    const QWidget *focus = window()->focusWidget();
    if (!focus)
        return App::FocusHolder::Nothing;
    if (isTextField(focus))
        return App::FocusHolder::TextField;
    if (isEditableText(focus))
        return App::FocusHolder::EditableText;
    if (m_sides.terminalPane == focus || m_sides.terminalPane->isAncestorOf(focus))
        return App::FocusHolder::Terminal;
    if (m_sides.tabContent == focus || m_sides.tabContent->isAncestorOf(focus))
        return App::FocusHolder::FileList;
    return App::FocusHolder::Other;
}

App::FocusConditions PaneFocus::focusConditions() const
{
    App::FocusConditions conditions;
    conditions.followsMouse = App::Settings::paneFocusFollowsMouse.read(m_defaults);
    conditions.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    conditions.windowIsKey = window()->isActiveWindow();
    conditions.modalShown = QApplication::activeModalWidget() != nullptr;
    conditions.mouseButtonPressed = QGuiApplication::mouseButtons() != Qt::NoButton;
    conditions.focus = focusHolder();
    return conditions;
}

void PaneFocus::setTerminalFocused(bool focused)
{
    // An unchanged flag returns here, so the poll's ticks do not call setDimmed again.
    if (focused == m_terminalFocused)
        return;
    m_terminalFocused = focused;
    dim();
}

void PaneFocus::syncTerminalFocusState()
{
    // An inactive window keeps its last flag, so the dimming stays as it was while another window
    // is active.
    if (window()->isActiveWindow())
        setTerminalFocused(focusHolder() == App::FocusHolder::Terminal);
}

// The user is typing into a field: the file list does not take the focus from it.
void PaneFocus::focusFileList()
{
    const App::FocusHolder holder = focusHolder();
    if (holder == App::FocusHolder::TextField || holder == App::FocusHolder::EditableText)
        return;
    // With no current page in the tab stack, nothing takes the focus.
    if (QWidget *content = m_sides.tabContent->currentWidget())
        giveFocus(content);
}

QWidget *PaneFocus::terminalView() const
{
    // Depth first: takeLast pops the newest entry, so once a widget's direct children are
    // appended, its last child is looked at first; the pane itself is tested before them.
    QList<QWidget *> stack{m_sides.terminalPane};
    while (!stack.isEmpty()) {
        QWidget *widget = stack.takeLast();
        if (isTerminalView(widget))
            return widget;
        stack.append(widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    }
    return nullptr;
}

bool PaneFocus::focusTerminalView()
{
    QWidget *view = terminalView();
    if (!view || !view->isVisible())
        return false;
    // An already-focused view counts as success without giveFocus being called; otherwise success
    // is whether the target really took the focus.
    return view->hasFocus() || giveFocus(view)->hasFocus();
}

void PaneFocus::focusTerminal(int retries)
{
    // For example, focusTerminal(5) tries now and then on up to five later turns, six tries in
    // all, stopping at the first success. The queued call has this as its context object, so it is
    // dropped if this is deleted first.
    if (focusTerminalView() || retries < 1)
        return;
    // The pane's views may be built on a later turn of the event loop.
    QMetaObject::invokeMethod(
        this, [this, retries] { focusTerminal(retries - 1); }, Qt::QueuedConnection);
}

void PaneFocus::pointerEntered(QWidget *side)
{
    const App::FocusConditions conditions = focusConditions();
    // The browser side needs only the rule's consent; the terminal side also needs the pane
    // visible. After either move the flag is read again.
    if (side == m_sides.browserColumn && App::focusFileListOnEnteringBrowser(conditions)) {
        focusFileList();
        syncTerminalFocusState();
    } else if (side == m_sides.terminalPane && m_sides.terminalPane->isVisible() &&
               App::focusTerminalOnEnteringPane(conditions)) {
        focusTerminalView();
        syncTerminalFocusState();
    }
}

// Five attempts shortly after the trigger: the terminal view may only be built on a
// later turn of the event loop, and the window manager may hand over the focus late.
void PaneFocus::refreshSoon()
{
    // With the terminal turned off in the settings, no attempts are scheduled.
    if (!Settings::terminalEnabled.read(m_defaults))
        return;
    // The attempts are scheduled from the clock's present time, and runDueAttempts runs at once
    // any that are already due.
    m_attempts.schedule(m_clock());
    runDueAttempts();
}

void PaneFocus::runDueAttempts()
{
    // However many attempts fell due together, mouse-follow runs once; the single-shot timer is
    // then armed for the next one due.
    if (m_attempts.takeDue(m_clock()) > 0)
        applyMouseFollow();
    wakeWhenDue(m_attemptTimer, m_attempts.nextDue(), m_clock());
}

void PaneFocus::applyMouseFollow()
{
    QWidget *view = terminalView();
    App::MouseFollowFacts facts;
    // The checks run in order, view first and then the rule, each logging its reason and returning
    // before the pointer is read.
    facts.hasTerminalView = view && view->isVisible();
    if (!facts.hasTerminalView) {
        logNotReady();
        return;
    }
    facts.conditions = focusConditions();
    if (!App::shouldFollowMouse(facts.conditions)) {
        logSkipped(facts.conditions);
        return;
    }
    // The pointer and the terminal's left edge are both in window coordinates, so the rule
    // compares their x values directly.
    const QPoint pointer = window()->mapFromGlobal(QCursor::pos());
    facts.pointerInsideContent = window()->rect().contains(pointer);
    facts.pointerX = pointer.x();
    facts.terminalLeftEdge = view->mapTo(window(), QPoint(0, 0)).x();
    logPointer(facts, facts.conditions.focus == App::FocusHolder::Terminal);
    const App::MouseFollow outcome = App::applyMouseFollow(facts);
    if (outcome == App::MouseFollow::FocusTerminal) {
        const bool moved = focusTerminalView();
        qCInfo(lcPaneFocus).noquote()
            << QStringLiteral("mouse-follow: ターミナルへ移した=%1").arg(yesNo(moved));
    } else if (outcome == App::MouseFollow::FocusFileList) {
        focusFileList();
        qCInfo(lcPaneFocus).noquote() << QStringLiteral("mouse-follow: ファイル一覧へ移した");
    }
    // The flag is read again only when the rule reached a decision.
    if (App::reachedDecision(outcome))
        syncTerminalFocusState();
}

void PaneFocus::command(App::FocusCommand command)
{
    App::FocusCommandFacts facts;
    // A window counts as key either when Qt sees it active or when frontWindow names it.
    facts.hasKeyWindow = window()->isActiveWindow() || frontWindow() == window();
    facts.modalShown = QApplication::activeModalWidget() != nullptr;
    facts.terminalEnabled = Settings::terminalEnabled.read(m_defaults);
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
        m_showTerminal();
        // Up to six attempts, one a turn: the pane is laid out on a later turn.
        focusTerminal(5);
        break;
    }
    // Every action but Nothing ends here; Nothing has already returned above.
    syncTerminalFocusState();
}

} // namespace Window::Ui
