/*
 * Decides whether a key goes to the focused widget or to a menu command, and which receiver a
 * command reaches. routeKey sends every key in the file list to commands and asks terminalUsesKey
 * or textFieldUsesKey for typing widgets. Elsewhere it leaves Browser-scoped keys to the widget. A
 * table built on first use maps each menu-bar shortcut and each posted notification to its command
 * scope. commandFocus reads back the focus that focusInfo stores in a notification.
 */
#include "app/key_routing.h"

#include "core/notification_center.h"

#include <QHash>

namespace App {
namespace {

// focusInfo stores the focus under this key, as an int in a notification's user info, and
// commandFocus reads it from there.
const QString commandFocusKey = QStringLiteral("focus");

// Keypad and group-switch flags are left out, so a key that carries them still matches the plain
// shortcut entry.
constexpr Qt::KeyboardModifiers countedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers modifiersOf(QKeyCombination key)
{
    return key.keyboardModifiers() & countedModifiers;
}

bool isFunctionKey(Qt::Key key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

bool isEditingMove(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

// The Ctrl shortcuts a line edit answers itself.
bool isEditingShortcut(Qt::Key key)
{
    switch (key) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Z:
    case Qt::Key_Insert:
        return true;
    default:
        return isEditingMove(key);
    }
}

struct ShortcutTable
{
    QHash<QKeyCombination, CommandScope> byKey;
    QHash<QString, CommandScope> byNotification;
};

// Built once: the scopes do not change with the language or with the places that
// exist, so every place counts.
const ShortcutTable &shortcutTable()
{
    static const ShortcutTable table = [] {
        ShortcutTable t;
        const auto everyPlace = [](const QString &) { return true; };
        for (const Command &command : allCommands(menuBarLayout(everyPlace))) {
            // Only each sequence's first key combination is stored; when commands share a key,
            // QHash::insert leaves the scope of the last one.
            for (const QKeySequence &shortcut : command.shortcuts)
                t.byKey.insert(shortcut[0], command.scope);
            // Only Post commands with a notification name are recorded, so notificationScope falls
            // back to Window for any other name.
            if (command.kind == CommandKind::Post && !command.notification.isEmpty())
                t.byNotification.insert(command.notification, command.scope);
        }
        return t;
    }();
    return table;
}

} // namespace

bool terminalUsesKey(QKeyCombination key)
{
    const Qt::KeyboardModifiers modifiers = modifiersOf(key);
    const Qt::Key code = key.key();
    // Under exactly Ctrl+Shift only C and V stay in the terminal; every other Ctrl+Shift key
    // reaches commands.
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return code == Qt::Key_C || code == Qt::Key_V;
    // Ctrl together with Alt or Meta goes to commands, e.g. Ctrl+Alt+T returns false.
    if ((modifiers & Qt::ControlModifier) && (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // Ctrl+PageUp and Ctrl+PageDown go to commands instead of the terminal.
    if (modifiers == Qt::ControlModifier && (code == Qt::Key_PageUp || code == Qt::Key_PageDown))
        return false;
    // Ctrl+` closes the terminal from inside it, as its close button says.
    if (modifiers == Qt::ControlModifier && code == Qt::Key_QuoteLeft)
        return false;
    // Anything left that carries Meta goes to commands; plain, Shift, Alt and other Ctrl keys stay
    // in the terminal.
    return !(modifiers & Qt::MetaModifier);
}

bool textFieldUsesKey(QKeyCombination key)
{
    const Qt::KeyboardModifiers modifiers = modifiersOf(key);
    const Qt::Key code = key.key();
    // Any Alt or Meta key goes to commands from a text field.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (modifiers & Qt::ControlModifier) {
        // With Ctrl+Shift the field keeps only Z and the editing moves; Ctrl alone keeps the
        // editing shortcuts.
        if (modifiers & Qt::ShiftModifier)
            return code == Qt::Key_Z || isEditingMove(code);
        return isEditingShortcut(code);
    }
    // Plain or Shift-only keys stay in the field, except F1 through F35, which reach commands.
    return !isFunctionKey(code);
}

KeyRoute routeKey(KeyFocus focus, QKeyCombination key, CommandScope scope)
{
    switch (focus) {
    case KeyFocus::FileList:
        return KeyRoute::Command;
    case KeyFocus::Terminal:
        return terminalUsesKey(key) ? KeyRoute::FocusedWidget : KeyRoute::Command;
    case KeyFocus::TextField:
        return textFieldUsesKey(key) ? KeyRoute::FocusedWidget : KeyRoute::Command;
    case KeyFocus::Elsewhere:
        // The sidebar's rows and the tab strip keep Delete, Return and F2 for themselves;
        // they never act on the files of the list beside them.
        return scope == CommandScope::Browser ? KeyRoute::FocusedWidget : KeyRoute::Command;
    }
    return KeyRoute::Command;
}

CommandReceiver commandReceiver(CommandScope scope, KeyFocus focus)
{
    // Typing means a terminal or text field holds the focus; both scope cases below depend on it.
    const bool typing = focus == KeyFocus::Terminal || focus == KeyFocus::TextField;
    switch (scope) {
    case CommandScope::Window:
        return CommandReceiver::Window;
    case CommandScope::Browser:
        // Browser commands reach nobody while typing, so a file command cannot act on the list
        // from a terminal or text field.
        return typing ? CommandReceiver::Nobody : CommandReceiver::Browser;
    case CommandScope::FocusedPane:
        // FocusedPane commands go to the typing widget, to the browser from the file list, and to
        // nobody from anywhere else.
        if (typing)
            return CommandReceiver::FocusedWidget;
        return focus == KeyFocus::FileList ? CommandReceiver::Browser : CommandReceiver::Nobody;
    }
    return CommandReceiver::Nobody;
}

bool commandActs(CommandScope scope, KeyFocus focus)
{
    return commandReceiver(scope, focus) != CommandReceiver::Nobody;
}

QVariantMap focusInfo(KeyFocus focus)
{
    return {{commandFocusKey, int(focus)}};
}

std::optional<KeyFocus> commandFocus(const Core::Notification &notification)
{
    const QVariant focus = notification.userInfo.value(commandFocusKey);
    // A missing value, or one stored as any type but int, yields nullopt; the range check below
    // then rejects ints outside FileList through Elsewhere.
    if (focus.metaType() != QMetaType::fromType<int>())
        return std::nullopt;
    const int value = focus.toInt();
    if (value < int(KeyFocus::FileList) || value > int(KeyFocus::Elsewhere))
        return std::nullopt;
    return KeyFocus(value);
}

std::optional<CommandScope> shortcutScope(QKeyCombination key)
{
    // The key is rebuilt with only the counted modifiers, matching how the table was keyed, so a
    // keypad-flagged arrow finds the plain entry.
    const QKeyCombination plain(modifiersOf(key), key.key());
    const auto &table = shortcutTable().byKey;
    const auto it = table.constFind(plain);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

CommandScope notificationScope(const QString &notification)
{
    // A name absent from the table counts as Window scope, which commandReceiver sends to the
    // window whatever holds the focus.
    return shortcutTable().byNotification.value(notification, CommandScope::Window);
}

} // namespace App
