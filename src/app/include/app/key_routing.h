#pragma once

#include "app/command_table.h"

#include <QKeyCombination>

#include <optional>

namespace App {

// Who owns a key press: the widget that has the keyboard focus, or the command the key
// is a shortcut of. One table for every window: a key typed into the terminal or a
// text field goes there whenever that widget can use it, and the browser's file
// commands take their keys only while the file list has the focus. The window's key
// filter gathers the facts and carries out the answer; the receivers of the browser's
// commands check the focus once more with commandActs(), for commands chosen from a
// menu.

// Where the keyboard focus of the window is.
enum class KeyFocus
{
    FileList,  // the browser's file list (any view mode)
    Terminal,  // a terminal view
    TextField, // a line edit, an editable text view, a spin box
    Elsewhere, // the sidebar, the tab strip, the launcher, or nothing
};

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

// Whether a command of the scope acts, whoever asked for it (a key or a menu): the
// browser's file commands never act while the terminal or a text field has the focus.
bool commandActs(CommandScope scope, KeyFocus focus);

// The scope of the command whose shortcut the key is; nothing when no command has it.
std::optional<CommandScope> shortcutScope(QKeyCombination key);

// The scope of the command that posts the notification; commands not in the menus are
// window commands.
CommandScope notificationScope(const QString &notification);

} // namespace App
