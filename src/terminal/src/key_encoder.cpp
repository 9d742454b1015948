#include "terminal/key_encoder.h"

#include "core/terminal_text.h"

#include <optional>

namespace Terminal {
namespace {

const QByteArray csi = QByteArrayLiteral("\x1b[");
const QByteArray ss3 = QByteArrayLiteral("\x1bO");

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Control 4, Super 8.
int modifierParameter(Qt::KeyboardModifiers modifiers)
{
    int parameter = 1;
    if (modifiers & Qt::ShiftModifier)
        parameter += 1;
    if (modifiers & Qt::AltModifier)
        parameter += 2;
    if (modifiers & Qt::ControlModifier)
        parameter += 4;
    if (modifiers & Qt::MetaModifier)
        parameter += 8;
    return parameter;
}

QByteArray number(int value)
{
    return QByteArray::number(value);
}

// Keys that end in a letter: the arrows, Home, End and F1 to F4.
std::optional<char> letterKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return 'A';
    case Qt::Key_Down:
        return 'B';
    case Qt::Key_Right:
        return 'C';
    case Qt::Key_Left:
        return 'D';
    case Qt::Key_Home:
        return 'H';
    case Qt::Key_End:
        return 'F';
    case Qt::Key_F1:
        return 'P';
    case Qt::Key_F2:
        return 'Q';
    case Qt::Key_F3:
        return 'R';
    case Qt::Key_F4:
        return 'S';
    default:
        return std::nullopt;
    }
}

// Keypad keys in application keypad mode: SS3 and a letter, as the VT100's keypad
// sends them.
std::optional<char> applicationKeypadLetter(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<char>('p' + (key - Qt::Key_0));
    switch (key) {
    case Qt::Key_Enter:
        return 'M';
    case Qt::Key_Asterisk:
        return 'j';
    case Qt::Key_Plus:
        return 'k';
    case Qt::Key_Comma:
        return 'l';
    case Qt::Key_Minus:
        return 'm';
    case Qt::Key_Period:
        return 'n';
    case Qt::Key_Slash:
        return 'o';
    case Qt::Key_Equal:
        return 'X';
    default:
        return std::nullopt;
    }
}

// The keypad's own keys in application keypad mode: SS3, xterm's modifier parameter
// when a modifier is held, and the key's letter. Nothing for other keys or other modes.
// Num Lock on keeps the characters (xterm's default): ncurses programs read the
// keypad's digits as digits, and most of their SS3 forms are in no terminal
// description. With Num Lock off the digits arrive as cursor and editing keys, which
// have no letter here and follow the cursor keys' rules.
std::optional<QByteArray> applicationKeypadKey(const KeyPress &press, const InputModes &modes)
{
    if (!modes.applicationKeypad || !(press.modifiers & Qt::KeypadModifier))
        return std::nullopt;
    if (press.numLock && modes.numLockOverridesKeypad)
        return std::nullopt;
    const std::optional<char> letter = applicationKeypadLetter(press.key);
    if (!letter)
        return std::nullopt;
    const int parameter = modifierParameter(press.modifiers);
    if (parameter > 1)
        return ss3 + number(parameter) + *letter;
    return ss3 + *letter;
}

// A digit or sign of the keypad held with Control: its character, as xterm sends it;
// Control makes control characters of the main block's digits only.
std::optional<char> keypadCharacter(int key)
{
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) ||
        (key >= Qt::Key_Asterisk && key <= Qt::Key_Slash) || key == Qt::Key_Equal)
        return static_cast<char>(key);
    return std::nullopt;
}

// Keys that end in "~" after a number.
std::optional<int> tildeKey(int key)
{
    switch (key) {
    case Qt::Key_Insert:
        return 2;
    case Qt::Key_Delete:
        return 3;
    case Qt::Key_PageUp:
        return 5;
    case Qt::Key_PageDown:
        return 6;
    case Qt::Key_F5:
        return 15;
    case Qt::Key_F6:
        return 17;
    case Qt::Key_F7:
        return 18;
    case Qt::Key_F8:
        return 19;
    case Qt::Key_F9:
        return 20;
    case Qt::Key_F10:
        return 21;
    case Qt::Key_F11:
        return 23;
    case Qt::Key_F12:
        return 24;
    default:
        return std::nullopt;
    }
}

QByteArray encodeLetterKey(char letter, bool isFunctionKey, int modifiers, bool application)
{
    if (modifiers > 1)
        return csi + "1;" + number(modifiers) + letter;
    // F1 to F4 always use SS3; the others only in application cursor mode.
    if (isFunctionKey || application)
        return ss3 + letter;
    return csi + letter;
}

// The control character Control gives with a key, or none.
std::optional<char> controlCharacter(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char>(key - Qt::Key_A + 1);
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_At:
    case Qt::Key_2:
        return 0x00;
    case Qt::Key_BracketLeft:
    case Qt::Key_3:
        return 0x1b;
    case Qt::Key_Backslash:
    case Qt::Key_4:
        return 0x1c;
    case Qt::Key_BracketRight:
    case Qt::Key_5:
        return 0x1d;
    case Qt::Key_AsciiCircum:
    case Qt::Key_6:
        return 0x1e;
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
    case Qt::Key_7:
    case Qt::Key_Slash:
        return 0x1f;
    case Qt::Key_Question:
    case Qt::Key_8:
        return 0x7f;
    default:
        return std::nullopt;
    }
}

// Enter, Tab, Backspace and Escape: the kitty code and the legacy bytes.
struct SpecialKey
{
    int kittyCode;
    char legacy;
};

std::optional<SpecialKey> specialKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return SpecialKey{13, '\r'};
    case Qt::Key_Tab:
        return SpecialKey{9, '\t'};
    case Qt::Key_Backspace:
        return SpecialKey{127, 0x7f};
    case Qt::Key_Escape:
        return SpecialKey{27, 0x1b};
    default:
        return std::nullopt;
    }
}

QByteArray kittyKey(int code, int modifiers)
{
    if (modifiers > 1)
        return csi + number(code) + ';' + number(modifiers) + 'u';
    return csi + number(code) + 'u';
}

QByteArray encodeSpecialKey(SpecialKey special, Qt::KeyboardModifiers modifiers, bool disambiguate)
{
    const int parameter = modifierParameter(modifiers);
    // Enter, Tab and Backspace stay as they are without modifiers, so that a shell
    // left in this mode by a crashed program can still run "reset".
    if (disambiguate && (parameter > 1 || special.kittyCode == 27))
        return kittyKey(special.kittyCode, parameter);
    QByteArray bytes(1, special.legacy);
    if (special.kittyCode == 127 && (modifiers & Qt::ControlModifier))
        bytes = QByteArray(1, 0x08);
    if (modifiers & Qt::AltModifier)
        bytes.prepend('\x1b');
    return bytes;
}

// The letter or sign a key stands for without Shift, for the kitty forms.
std::optional<int> kittyTextCode(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 'a';
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return key;
    return std::nullopt;
}

} // namespace

QByteArray encodeKey(const KeyPress &press, const InputModes &modes)
{
    const int parameter = modifierParameter(press.modifiers);
    const bool disambiguate = (modes.keyboardFlags & 1) != 0;
    if (const std::optional<QByteArray> keypad = applicationKeypadKey(press, modes))
        return *keypad;
    // The keypad's 5 without Num Lock is a cursor key of its own (xterm's Begin): like
    // the arrows, only the application cursor mode changes it, never the keypad mode.
    if (press.key == Qt::Key_Clear && (press.modifiers & Qt::KeypadModifier))
        return encodeLetterKey('E', false, parameter, modes.applicationCursorKeys);
    if (press.key == Qt::Key_Backtab)
        return disambiguate ? kittyKey(9, modifierParameter(press.modifiers | Qt::ShiftModifier))
                            : csi + 'Z';
    if (const auto special = specialKey(press.key))
        return encodeSpecialKey(*special, press.modifiers, disambiguate);
    if (const auto letter = letterKey(press.key)) {
        const bool isFunctionKey = press.key >= Qt::Key_F1 && press.key <= Qt::Key_F4;
        return encodeLetterKey(*letter, isFunctionKey, parameter, modes.applicationCursorKeys);
    }
    if (const auto code = tildeKey(press.key)) {
        if (parameter > 1)
            return csi + number(*code) + ';' + number(parameter) + '~';
        return csi + number(*code) + '~';
    }
    const bool control = press.modifiers & Qt::ControlModifier;
    const bool alt = press.modifiers & Qt::AltModifier;
    if (disambiguate && (control || alt)) {
        if (const auto code = kittyTextCode(press.key))
            return kittyKey(*code, parameter);
    }
    QByteArray bytes;
    if (control) {
        const bool fromKeypad = press.modifiers & Qt::KeypadModifier;
        if (const auto character =
                fromKeypad ? keypadCharacter(press.key) : controlCharacter(press.key))
            bytes = QByteArray(1, *character);
    }
    if (bytes.isEmpty())
        bytes = press.text.toUtf8();
    if (bytes.isEmpty())
        return {};
    if (alt)
        bytes.prepend('\x1b');
    return bytes;
}

namespace {

QByteArray inPasteMarkers(const QByteArray &bytes)
{
    return QByteArrayLiteral("\x1b[200~") + bytes + QByteArrayLiteral("\x1b[201~");
}

} // namespace

QByteArray encodePaste(const QString &text, bool bracketed)
{
    // Without ESC no end marker can hide in the text, so the program cannot be tricked
    // into running the rest as typed.
    QByteArray bytes = Core::TerminalText::pasteableText(text).toUtf8();
    if (!bracketed) {
        bytes.replace("\r\n", "\r");
        bytes.replace('\n', '\r');
        return bytes;
    }
    return inPasteMarkers(bytes);
}

QByteArray encodeTypedText(const QString &text, bool bracketed)
{
    Q_ASSERT(Core::TerminalText::isTypeable(text));
    const QByteArray bytes = text.toUtf8();
    return bracketed && !bytes.isEmpty() ? inPasteMarkers(bytes) : bytes;
}

bool terminalKeepsKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
        key == Qt::Key_Backspace)
        return true;
    // Ctrl+` closes the terminal from inside it (its NUL is Ctrl+Space's as well).
    if (key == Qt::Key_QuoteLeft && modifiers == Qt::ControlModifier)
        return false;
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier);
}

} // namespace Terminal
