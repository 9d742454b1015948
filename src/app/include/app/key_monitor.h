#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace App {

// The single-key commands of the file list, decided from the facts of one key press:
// Space opens or closes the preview, Return opens the selection (folders in the tab,
// files in their application, as Linux file managers do; F2 renames), Right and Left
// expand and collapse the selected folders of the list. Anything typed into a terminal or a text
// field, and any key with a modifier, goes on to its normal handling.

enum class KeyTarget
{
    Nothing,
    Terminal,
    EditableText,
    TextField,
    Table,
    Other
};

struct KeyPress
{
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    bool capsLock = false;
    bool hasWindow = true;
    KeyTarget focus = KeyTarget::Nothing;
    // The focus is in the browser's file list, not in the sidebar's outline or
    // another table of the window.
    bool inFileList = false;
    bool previewVisible = false;
};

enum class KeyAction
{
    Pass,
    ClosePreview,
    Preview,           // posts tessalineQuickLook with the window
    Open,              // posts tessalineOpen with the window
    ExpandSelection,   // posts tessalineExpandSelection with the window
    CollapseSelection, // posts tessalineCollapseSelection with the window
};

KeyAction handleMonitoredKey(const KeyPress &press);

// The notification a key action posts; empty for Pass and ClosePreview.
QString notificationFor(KeyAction action);

// The back and forward buttons of a many-button mouse post Back and Forward to the
// window that got the click; other buttons pass.
std::optional<QString> mouseButtonNotification(Qt::MouseButton button);

} // namespace App
