#include "ui/edit_commands.h"

#include "app/main_window_state.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "terminal/ui/terminal_widget.h"
#include "ui/key_monitor_filter.h"
#include "ui/key_window.h"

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

EditCommands::EditCommands(QWidget &window, QObject *parent) : QObject(parent), m_window(window)
{
    observe(Core::Names::tessalineCopy, Edit::Copy);
    observe(Core::Names::tessalinePaste, Edit::Paste);
    observe(Core::Names::tessalineSelectAll, Edit::SelectAll);
}

void EditCommands::observe(const QString &name, Edit edit)
{
    Core::NotificationCenter::defaultCenter().observe(
        name, this, [this, edit](const Core::Notification &notification) {
            if (App::windowShouldAct(notification, m_window.window(), commandWindow()))
                apply(edit);
        });
}

void EditCommands::apply(Edit edit)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != m_window.window())
        return;
    if (focusOfWindow(m_window.window()) == App::KeyFocus::Terminal) {
        auto *terminal = qobject_cast<Terminal::Ui::TerminalWidget *>(focus);
        if (terminal && edit == Edit::Copy)
            terminal->copySelection();
        else if (terminal && edit == Edit::Paste)
            terminal->pasteClipboard();
        return;
    }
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
