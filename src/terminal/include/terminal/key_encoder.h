#pragma once

#include "terminal/emulator.h"

#include <QByteArray>
#include <QString>

namespace Terminal {

// A key press as the view receives it.
struct KeyPress
{
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;
    // Whether Num Lock was on; it decides what the keypad's signs and Enter send in
    // application keypad mode.
    bool numLock = true;
};

// The bytes a key press sends to the program, as xterm sends them: cursor keys honour
// the application cursor mode; Control with a letter gives its control character; Alt
// puts ESC before the key. With Num Lock on the keypad types its characters (Control
// does not change them); with it off the digits are the main block's cursor and editing
// keys, whose forms follow the application cursor mode alone (5 sends CSI E, or SS3 E),
// and in application keypad mode Enter and the signs send SS3 forms, with xterm's
// modifier parameter when one is held (all keys do once a program turned off Num Lock's
// precedence). With the kitty protocol's "disambiguate"
// flag, keys that would otherwise be ambiguous go as CSI code ; modifiers u. Empty for
// keys that send nothing (a lone modifier).
QByteArray encodeKey(const KeyPress &press, const InputModes &modes);

// The bytes a paste sends: the text without its control characters (tabs and line
// ends stay). With bracketed paste on, it goes between ESC [ 200 ~ and ESC [ 201 ~, and
// having no ESC it cannot end the paste early and run as typed commands; without it,
// line feeds become carriage returns, as if Return had been pressed.
QByteArray encodePaste(const QString &text, bool bracketed);

// The bytes of text typed on the user's behalf, which holds no control character: as
// it is, or between the bracketed-paste markers when the program asked for them.
QByteArray encodeTypedText(const QString &text, bool bracketed);

// Whether a focused terminal keeps a key from the application's shortcuts: every
// Control key without Shift belongs to the shell (Control-Shift forms are the
// application's), and so do Escape, Tab and Backspace; Control-` alone is left to the
// application, which closes the terminal with it.
bool terminalKeepsKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace Terminal
