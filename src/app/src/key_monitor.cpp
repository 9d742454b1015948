/*
 * Decides what a monitored key press does, and maps actions and the side mouse buttons to
 * notification names. Presses in a terminal or text field, or with a counted modifier or Caps
 * Lock, pass through. Space toggles the preview, Return or Enter opens from the file list, and
 * Right or Left expand or collapse the selection in the list's table.
 */
#include "app/key_monitor.h"

#include "core/notification_names.h"

namespace App {

namespace {

bool isTextInput(KeyFocus focus)
{
    return focus == KeyFocus::Terminal || focus == KeyFocus::TextField;
}

// The keypad flag, which arrow keys carry, does not count as a modifier.
bool hasModifier(const KeyPress &press)
{
    const Qt::KeyboardModifiers counted = Qt::ShiftModifier | Qt::ControlModifier |
                                          Qt::AltModifier | Qt::MetaModifier |
                                          Qt::GroupSwitchModifier;
    return press.capsLock || (press.modifiers & counted);
}

KeyAction arrowAction(const KeyPress &press)
{
    // Arrows act only with no preview shown, a window present, the file list focused and the press
    // in its table; any miss passes the key on.
    if (press.previewVisible || !press.hasWindow || press.focus != KeyFocus::FileList ||
        !press.inTable)
        return KeyAction::Pass;
    if (press.key == Qt::Key_Right)
        return KeyAction::ExpandSelection;
    if (press.key == Qt::Key_Left)
        return KeyAction::CollapseSelection;
    return KeyAction::Pass;
}

} // namespace

KeyAction handleMonitoredKey(const KeyPress &press)
{
    if (isTextInput(press.focus) || hasModifier(press))
        return KeyAction::Pass;
    // Once the text-input and modifier test above has passed, Space needs no focus check: it
    // previews, or closes an open preview.
    if (press.key == Qt::Key_Space)
        return press.previewVisible ? KeyAction::ClosePreview : KeyAction::Preview;
    if ((press.key == Qt::Key_Return || press.key == Qt::Key_Enter) && !press.previewVisible &&
        press.focus == KeyFocus::FileList)
        return KeyAction::Open;
    return arrowAction(press);
}

QString notificationFor(KeyAction action)
{
    switch (action) {
    case KeyAction::Preview:
        return Core::Names::tessalineQuickLook;
    case KeyAction::Open:
        return Core::Names::tessalineOpen;
    case KeyAction::ExpandSelection:
        return Core::Names::tessalineExpandSelection;
    case KeyAction::CollapseSelection:
        return Core::Names::tessalineCollapseSelection;
    // These actions post nothing, so the caller gets an empty string.
    case KeyAction::Pass:
    case KeyAction::ClosePreview:
        break;
    }
    return {};
}

std::optional<QString> mouseButtonNotification(Qt::MouseButton button)
{
    if (button == Qt::BackButton)
        return Core::Names::tessalineBack;
    if (button == Qt::ForwardButton)
        return Core::Names::tessalineForward;
    return std::nullopt;
}

} // namespace App
