#include "ui/key_monitor_filter.h"

#include "window/key_monitor.h"

#include "app/key_monitor.h"
#include "app/key_routing.h"
#include "core/notification_center.h"
#include "platform/keyboard_state.h"
#include "window/ui/main_window.h"
#include "window/window_parts.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

namespace Window::Ui {

namespace {

const char *const terminalViewProperty = "velmoraTerminalView";
const char *const fileListProperty = "velmoraFileList";

bool isInside(const QWidget *widget, bool (*marked)(const QWidget *))
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (marked(w))
            return true;
    }
    return false;
}

bool isTextInput(const QWidget *focus)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(focus))
        return !edit->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return !plain->isReadOnly();
    const auto *combo = qobject_cast<const QComboBox *>(focus);
    return qobject_cast<const QLineEdit *>(focus) ||
           qobject_cast<const QAbstractSpinBox *>(focus) || (combo && combo->isEditable());
}

App::KeyFocus keyFocus(const QWidget *focus)
{
    if (!focus)
        return App::KeyFocus::Elsewhere;
    if (isInside(focus, isTerminalView))
        return App::KeyFocus::Terminal;
    if (isTextInput(focus))
        return App::KeyFocus::TextField;
    return isInside(focus, isFileList) ? App::KeyFocus::FileList : App::KeyFocus::Elsewhere;
}

bool isTable(const QWidget *focus)
{
    return qobject_cast<const QTableView *>(focus) || qobject_cast<const QTreeView *>(focus);
}

// The monitor acts for the main windows only; a dialog's Space presses its button.
QWidget *mainWindowOf(QWidget *receiver)
{
    QWidget *window = receiver ? receiver->window() : nullptr;
    return qobject_cast<MainWindow *>(window) ? window : nullptr;
}

// Where the desktop cannot tell, a key counts as typed without Caps Lock.
bool isCapsLockOn(QWidget *mainWindow)
{
    const Platform::KeyboardState *keyboard =
        static_cast<MainWindow *>(mainWindow)->services().keyboardState;
    return keyboard && keyboard->isCapsLockOn().value_or(false);
}

// The preview panel that the window's Space shows, if it has one.
const std::shared_ptr<PreviewPanelHandle> &previewOf(QWidget *mainWindow)
{
    return static_cast<MainWindow *>(mainWindow)->services().parts.preview;
}

// A key or a button of the window posts its command in that window, with the focus
// the window has.
void post(const QString &name, QWidget *mainWindow)
{
    static_cast<MainWindow *>(mainWindow)
        ->services()
        .center.postIn(mainWindow, name, {}, App::focusInfo(focusOfWindow(mainWindow)));
}

} // namespace

void markTerminalView(QWidget *widget)
{
    widget->setProperty(terminalViewProperty, true);
}

bool isTerminalView(const QWidget *widget)
{
    return widget && widget->property(terminalViewProperty).toBool();
}

void markFileList(QWidget *widget)
{
    widget->setProperty(fileListProperty, true);
}

bool isFileList(const QWidget *widget)
{
    return widget && widget->property(fileListProperty).toBool();
}

App::KeyFocus focusOfWindow(const QWidget *window)
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window)
        return App::KeyFocus::Elsewhere;
    return keyFocus(focus);
}

KeyMonitorFilter::KeyMonitorFilter()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool KeyMonitorFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::ShortcutOverride)
        return routeShortcut(receiver, static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::KeyPress)
        return handleKey(receiver, event);
    if (event->type() == QEvent::MouseButtonPress)
        return handleMouse(receiver, event);
    return false;
}

// Before a key can trigger a shortcut, the focused widget is asked whether it wants
// the key itself. The routing table answers for the main windows: the terminal and text
// fields get every key they can use, and the browser's file keys stay with the file list.
bool KeyMonitorFilter::routeShortcut(QWidget *receiver, QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || receiver != focus || !mainWindowOf(receiver))
        return false;
    const auto scope = App::shortcutScope(event->keyCombination());
    if (!scope)
        return false;
    const App::KeyFocus where = keyFocus(focus);
    if (App::routeKey(where, event->keyCombination(), *scope) == App::KeyRoute::FocusedWidget) {
        event->accept();
        return true;
    }
    // A terminal would keep its Ctrl+Alt keys; the window's commands take them. Other
    // widgets still answer for the shortcuts they know (a field's Ctrl+K).
    if (where != App::KeyFocus::Terminal)
        return false;
    event->ignore();
    return true;
}

bool KeyMonitorFilter::handleKey(QWidget *receiver, QEvent *event)
{
    // A key press passes the application's filters once for every widget it is
    // offered to; only its first receiver, the focus widget, counts.
    QWidget *focus = QApplication::focusWidget();
    if (focus ? receiver != focus : !receiver->isWindow())
        return false;
    QWidget *window = mainWindowOf(receiver);
    if (!window)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    App::KeyPress press;
    press.key = key->key();
    press.modifiers = key->modifiers();
    press.capsLock = isCapsLockOn(window);
    press.hasWindow = true;
    press.focus = keyFocus(focus);
    press.inTable = isTable(focus);
    const std::shared_ptr<PreviewPanelHandle> &preview = previewOf(window);
    press.previewVisible = preview && preview->isVisible();
    const App::KeyAction action = App::handleMonitoredKey(press);
    switch (action) {
    case App::KeyAction::Pass:
        return false;
    case App::KeyAction::ClosePreview:
        if (preview)
            preview->close();
        return true;
    default:
        post(App::notificationFor(action), window);
        return true;
    }
}

bool KeyMonitorFilter::handleMouse(QWidget *receiver, QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const auto name = App::mouseButtonNotification(mouse->button());
    QWidget *window = mainWindowOf(receiver);
    if (!name || !window)
        return false;
    // Offered to each widget up the chain; the first offer decides.
    post(*name, window);
    return true;
}

} // namespace Window::Ui

namespace Window {

std::unique_ptr<QObject> installKeyMonitor()
{
    return std::make_unique<Ui::KeyMonitorFilter>();
}

} // namespace Window
