/*
 * Carries out Copy, Paste and Select All on the widget that has the keyboard focus in one window.
 * The constructor observes the three notifications, each tied to one edit; the handler checks the
 * window and the focus rule, then apply hands the edit to a terminal widget's own methods, or to
 * the first of Qt's three text widget kinds the focus turns out to be.
 */
#include "ui/edit_commands.h"

#include "app/key_routing.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "terminal/ui/terminal_widget.h"
#include "ui/key_monitor_filter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Window::Ui {

namespace {

// Runs the edit on any of Qt's text widgets; false for another kind of widget.
template <typename Widget> bool editText(QWidget *focus, auto edit)
{
    auto *text = qobject_cast<Widget *>(focus);
    if (!text)
        return false;
    edit(*text);
    return true;
}

} // namespace

EditCommands::EditCommands(QWidget &window, Core::NotificationCenter &center, QObject *parent)
    : QObject(parent), m_window(window), m_center(center)
{
    observe(Core::Names::tessalineCopy, Edit::Copy);
    observe(Core::Names::tessalinePaste, Edit::Paste);
    observe(Core::Names::tessalineSelectAll, Edit::SelectAll);
}

void EditCommands::observe(const QString &name, Edit edit)
{
    m_center.observe(name, this, [this, edit](const Core::Notification &notification) {
        // The focus the notification carries comes first; without one, the window's own focus at
        // this moment is used.
        const App::KeyFocus focus =
            App::commandFocus(notification).value_or(focusOfWindow(m_window.window()));
        // Acts only for a notification meant for this window, and only when the focus rule names
        // the focused widget, not another receiver, for a pane-scoped command.
        if (notification.isFor(m_window.window()) &&
            App::commandReceiver(App::CommandScope::FocusedPane, focus) ==
                App::CommandReceiver::FocusedWidget)
            apply(edit);
    });
}

void EditCommands::apply(Edit edit)
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *terminal = qobject_cast<Terminal::Ui::TerminalWidget *>(focus)) {
        if (edit == Edit::Copy)
            terminal->copySelection();
        else if (edit == Edit::Paste)
            terminal->pasteClipboard();
        else
            terminal->selectAll();
        return;
    }
    // One generic body serves all three text widget types; the chain of || stops at the first type
    // that matches, and a focus of any other kind gets no edit.
    const auto run = [edit](auto &text) {
        if (edit == Edit::Copy)
            text.copy();
        else if (edit == Edit::Paste)
            text.paste();
        else
            text.selectAll();
    };
    (void)(editText<QLineEdit>(focus, run) || editText<QTextEdit>(focus, run) ||
           editText<QPlainTextEdit>(focus, run));
}

} // namespace Window::Ui
