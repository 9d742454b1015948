#include "ui/key_monitor_filter.h"

#include "app/key_monitor.h"
#include "core/notification_center.h"
#include "platform/keyboard_state.h"
#include "window/main_window.h"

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

App::KeyTarget keyTarget(const QWidget *focus)
{
    if (!focus)
        return App::KeyTarget::Nothing;
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (isTerminalView(w))
            return App::KeyTarget::Terminal;
    }
    if (const auto *edit = qobject_cast<const QTextEdit *>(focus); edit && !edit->isReadOnly())
        return App::KeyTarget::EditableText;
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus);
        plain && !plain->isReadOnly())
        return App::KeyTarget::EditableText;
    const auto *combo = qobject_cast<const QComboBox *>(focus);
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus) ||
        (combo && combo->isEditable()))
        return App::KeyTarget::TextField;
    if (qobject_cast<const QTableView *>(focus) || qobject_cast<const QTreeView *>(focus))
        return App::KeyTarget::Table;
    return App::KeyTarget::Other;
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

void post(const QString &name, QWidget *window)
{
    Core::NotificationCenter::defaultCenter().post(name, QVariant::fromValue<QObject *>(window));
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

void KeyMonitorFilter::install(Preview preview)
{
    static KeyMonitorFilter *installed = nullptr;
    if (installed || !QCoreApplication::instance())
        return;
    installed = new KeyMonitorFilter(QCoreApplication::instance());
    installed->m_preview = std::move(preview);
    QCoreApplication::instance()->installEventFilter(installed);
}

bool KeyMonitorFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::KeyPress)
        return handleKey(receiver, event);
    if (event->type() == QEvent::MouseButtonPress)
        return handleMouse(receiver, event);
    return false;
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
    press.focus = keyTarget(focus);
    press.previewVisible = m_preview.isVisible && m_preview.isVisible();
    const App::KeyAction action = App::handleMonitoredKey(press);
    switch (action) {
    case App::KeyAction::Pass:
        return false;
    case App::KeyAction::ClosePreview:
        if (m_preview.close)
            m_preview.close();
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
