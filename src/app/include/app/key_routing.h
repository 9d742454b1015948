#pragma once

#include "app/command_table.h"
#include "app/key_focus.h"

#include <QKeyCombination>
#include <QVariantMap>

#include <optional>

namespace Core {
struct Notification;
}

namespace App {

// Who owns a key press: the widget that has the keyboard focus, or the command the key
// is a shortcut of. One table for every window: a key typed into the terminal or a
// text field goes there whenever that widget can use it, and the browser's file
// commands take their keys only while the file list has the focus. The window's key
// filter gathers the facts and carries out the answer. A command chosen from a menu or
// the palette reaches its receivers whatever has the focus; each receiver asks
// commandReceiver() once, before it acts, and no handler looks at the focus again.

enum class KeyRoute
{
    FocusedWidget,
    Command,
};

// Whether a focused terminal takes the key for its shell. Everything a terminal can
// send is its own, Ctrl keys included (Ctrl+C interrupts); the application keeps the
// Ctrl+Shift and Ctrl+Alt forms, which terminals leave to the program around them,
// except Ctrl+Shift+C and Ctrl+Shift+V, the terminal's own copy and paste, and
// Ctrl+Page Up / Page Down, which switch tabs as in terminal windows.
bool terminalUsesKey(QKeyCombination key);

// Whether a focused text field takes the key: typing and editing keys, with Ctrl only
// the usual editing shortcuts (copy, paste, undo, word moves).
bool textFieldUsesKey(QKeyCombination key);

// Where a key goes with the given focus, when it is a shortcut of a command of the
// given scope.
KeyRoute routeKey(KeyFocus focus, QKeyCombination key, CommandScope scope);

// Who carries out a command of the scope, whoever asked for it (a key or a menu): the
// window's own commands act in the window; the browser's file commands act on the
// files unless the terminal or a text field has the focus; Copy, Paste and Select All
// act on what has the focus: the files of the file list, the text of a terminal or a
// field, nothing elsewhere.
enum class CommandReceiver
{
    Window,
    Browser,
    FocusedWidget,
    Nobody,
};
CommandReceiver commandReceiver(CommandScope scope, KeyFocus focus);

// Whether a command of the scope acts at all with the focus where it is.
bool commandActs(CommandScope scope, KeyFocus focus);

// A command given in a window carries where that window's keyboard focus was when it
// was given, so every receiver decides on the same fact: focusInfo makes the user info
// that says so, commandFocus reads it back (none: the command came with no focus, as
// from the palette or the toolbar).
QVariantMap focusInfo(KeyFocus focus);
std::optional<KeyFocus> commandFocus(const Core::Notification &notification);

// The scope of the command whose shortcut the key is; nothing when no command has it.
std::optional<CommandScope> shortcutScope(QKeyCombination key);

// The scope of the command that posts the notification; commands not in the menus are
// window commands.
CommandScope notificationScope(const QString &notification);

} // namespace App
