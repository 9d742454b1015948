#pragma once

namespace App {

// Where the keyboard focus of a window is: the one fact that decides who owns a key
// (routeKey) and whether a command acts (commandReceiver). The window's key filter
// gathers it from the focused widget.
enum class KeyFocus
{
    FileList,  // the browser's file list (any view mode)
    Terminal,  // a terminal view
    TextField, // a line edit, an editable text view, a spin box
    Elsewhere, // the sidebar, the tab strip, the launcher, or nothing
};

} // namespace App
