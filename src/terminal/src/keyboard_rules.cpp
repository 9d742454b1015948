/*
 * Converts the send-key setting to and from its stored name and reads and writes it and the
 * auto-ASCII switch in user defaults. It also sorts IME mode keys into Eisu and Kana groups and
 * makes two small decisions: what to do with Return, and whether to switch to ASCII now, retry
 * later or stop.
 */
#include "terminal/keyboard_rules.h"

#include "terminal_settings.h"

namespace Terminal {

QString sendKeyName(TerminalSendKey sendKey)
{
    // Any value other than ShiftEnterSends is stored as "enterSends".
    return sendKey == TerminalSendKey::ShiftEnterSends ? QStringLiteral("shiftEnterSends")
                                                       : QStringLiteral("enterSends");
}

std::optional<TerminalSendKey> sendKeyFromName(const QString &name)
{
    if (name == QLatin1String("enterSends"))
        return TerminalSendKey::EnterSends;
    if (name == QLatin1String("shiftEnterSends"))
        return TerminalSendKey::ShiftEnterSends;
    return std::nullopt;
}

TerminalSendKey terminalSendKey(const Core::UserDefaults &defaults)
{
    // An unknown or unreadable name falls back to EnterSends.
    return sendKeyFromName(Settings::sendKey.read(defaults)).value_or(TerminalSendKey::EnterSends);
}

void setTerminalSendKey(Core::UserDefaults &defaults, TerminalSendKey sendKey)
{
    Settings::sendKey.write(defaults, sendKeyName(sendKey));
}

bool terminalAutoASCIIEnabled(const Core::UserDefaults &defaults)
{
    return Settings::autoASCII.read(defaults);
}

void setTerminalAutoASCIIEnabled(Core::UserDefaults &defaults, bool enabled)
{
    Settings::autoASCII.write(defaults, enabled);
}

InputModeKey inputModeKey(int key)
{
    switch (key) {
    case Qt::Key_Eisu_toggle:
    case Qt::Key_Eisu_Shift:
    case Qt::Key_Muhenkan:
        return InputModeKey::Eisu;
    case Qt::Key_Kana_Lock:
    case Qt::Key_Kana_Shift:
    case Qt::Key_Henkan:
    case Qt::Key_Hiragana:
    case Qt::Key_Katakana:
    case Qt::Key_Hiragana_Katakana:
        return InputModeKey::Kana;
    default:
        return InputModeKey::None;
    }
}

ReturnKeyAction returnKeyAction(bool composing, Qt::KeyboardModifiers modifiers,
                                TerminalSendKey sendKey, int keyboardEnhancementFlags)
{
    if (composing)
        return ReturnKeyAction::CommitComposition;
    // Control-, Alt- and Meta-Return keep their own meaning.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return ReturnKeyAction::Unchanged;
    const bool shift = modifiers & Qt::ShiftModifier;
    // With EnterSends, Shift+Return asks for a newline; with ShiftEnterSends, plain Return does.
    const bool wantsNewline = sendKey == TerminalSendKey::ShiftEnterSends ? !shift : shift;
    // While enhancement flags are active, a newline is asked for by flipping Shift rather than by
    // sending a line feed. For example, with ShiftEnterSends and plain Return, shift is false and
    // wantsNewline is true, so the result is FlipShift; with no flags it is SendLineFeed.
    if (keyboardEnhancementFlags != 0)
        return shift != wantsNewline ? ReturnKeyAction::FlipShift : ReturnKeyAction::Unchanged;
    return wantsNewline ? ReturnKeyAction::SendLineFeed : ReturnKeyAction::Unchanged;
}

ASCIISwitchStep asciiSwitchStep(const ASCIISwitchFacts &facts, int attemptsLeft)
{
    // Disabled, unfocused or composing ends the attempts whatever the number left.
    if (!facts.enabled || !facts.focused || facts.composing)
        return ASCIISwitchStep::Stop;
    if (facts.shellAtPrompt)
        return ASCIISwitchStep::SwitchNow;
    // Retries while at least one attempt remains.
    return attemptsLeft < 1 ? ASCIISwitchStep::Stop : ASCIISwitchStep::RetryLater;
}

} // namespace Terminal
