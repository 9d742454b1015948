#pragma once

#include "app/key_focus.h"

#include <QString>
#include <Qt>

#include <optional>

namespace App {

// The single-key commands of the file list, decided from the facts of one key press:
// Space opens or closes the preview, Return opens the selection (folders in the tab,
// files in their application, as Linux file managers do; F2 renames), Right and Left
// expand and collapse the selected folders of the list. Anything typed into a terminal or a text
// field, and any key with a modifier, goes on to its normal handling.

struct KeyPress
{
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    bool capsLock = false;
    bool hasWindow = true;
    KeyFocus focus = KeyFocus::Elsewhere;
    // The focused widget is a table or an outline (the list view mode's, the sidebar's),
    // not an icon grid: arrows move in a grid, and expand or collapse in the list.
    bool inTable = false;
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
