#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace Core {
class UserDefaults;
}

// The rules of the terminal's keyboard for people who type Japanese: which keys switch
// the input source, what Return does under the "terminalSendKey" setting, and when
// taking focus switches to an ASCII layout. The terminal view gathers the facts and
// carries out the answer.
namespace Terminal {

// Which of Return and Shift-Return sends the line; stored under "terminalSendKey" by
// its name, "enterSends" or "shiftEnterSends".
enum class TerminalSendKey
{
    EnterSends,
    ShiftEnterSends,
};

QString sendKeyName(TerminalSendKey sendKey);
// Nothing for a name that is neither.
std::optional<TerminalSendKey> sendKeyFromName(const QString &name);

// The stored "terminalSendKey"; any value but "shiftEnterSends" acts as "enterSends".
TerminalSendKey terminalSendKey(const Core::UserDefaults &defaults);
void setTerminalSendKey(Core::UserDefaults &defaults, TerminalSendKey sendKey);
// The stored "terminalAutoASCII"; true unless a Boolean false is stored.
bool terminalAutoASCIIEnabled(const Core::UserDefaults &defaults);
void setTerminalAutoASCIIEnabled(Core::UserDefaults &defaults, bool enabled);

enum class InputModeKey
{
    None,
    // Eisu (英数) and its kin: to the ASCII layout.
    Eisu,
    // Kana (かな) and its kin: back to the Japanese input mode.
    Kana,
};

InputModeKey inputModeKey(int key);

enum class ReturnKeyAction
{
    // The key goes on to the usual encoding.
    Unchanged,
    // A line feed (0x0A) goes to the program and the key is swallowed.
    SendLineFeed,
    // The key goes on with Shift inverted, for a program using the kitty protocol.
    FlipShift,
    // The input method shows marked text: it is asked to commit, nothing is sent.
    CommitComposition,
};

// Return or keypad Enter with the terminal focused.
ReturnKeyAction returnKeyAction(bool composing, Qt::KeyboardModifiers modifiers,
                                TerminalSendKey sendKey, int keyboardEnhancementFlags);

// What one attempt of the switch to an ASCII layout after focus arrived does.
struct ASCIISwitchFacts
{
    bool enabled = true; // "terminalAutoASCII"
    bool focused = false;
    bool composing = false;
    bool shellAtPrompt = false;
};

enum class ASCIISwitchStep
{
    Stop,
    SwitchNow,
    RetryLater,
};

ASCIISwitchStep asciiSwitchStep(const ASCIISwitchFacts &facts, int attemptsLeft);

} // namespace Terminal
