#pragma once

#include <QString>

namespace App {

// The rule that moves keyboard focus between the file list and the terminal pane after
// the pointer. It stands back whenever moving focus would disturb the user: while text
// is typed into a field, while a mouse button is held, while a sheet or modal window
// is up, and when the application or the window is not the active one. The window
// gathers the facts; these functions decide.

// What holds the keyboard focus in the window.
enum class FocusHolder
{
    Nothing,
    Terminal,
    EditableText,
    TextField,
    FileList,
    Other
};

struct FocusConditions
{
    bool followsMouse = true; // the setting "paneFocusFollowsMouse"
    bool applicationActive = false;
    bool windowIsKey = false;
    bool modalShown = false;
    bool sheetAttached = false;
    bool mouseButtonPressed = false;
    FocusHolder focus = FocusHolder::Nothing;

    bool userIsTyping() const
    {
        return focus == FocusHolder::EditableText || focus == FocusHolder::TextField;
    }
};

// Whether the rule may act in the window now.
bool shouldFollowMouse(const FocusConditions &conditions);

enum class MouseFollow
{
    Skipped,              // no terminal yet, or the conditions forbid it
    PointerOutsideWindow, // decided: nothing to do
    FocusAlreadyRight,    // decided: the focus stays where it is
    FocusTerminal,
    FocusFileList,
};

struct MouseFollowFacts
{
    FocusConditions conditions;
    bool hasTerminalView = false;
    bool pointerInsideContent = false;
    // In window coordinates. The pointer on the terminal's left edge counts as over
    // the terminal, and its vertical position plays no part.
    double pointerX = 0;
    double terminalLeftEdge = 0;
};

MouseFollow applyMouseFollow(const MouseFollowFacts &facts);
// True when the rule reached a decision, so the window refreshes its focus flag.
inline bool reachedDecision(MouseFollow outcome)
{
    return outcome != MouseFollow::Skipped;
}

// The pointer entering one side moves the focus to that side at once.
bool focusFileListOnEnteringBrowser(const FocusConditions &conditions);
bool focusTerminalOnEnteringPane(const FocusConditions &conditions);

// The explicit focus commands, which ignore the setting.
enum class FocusCommand
{
    ToggleTerminalFocus,
    FocusLeftPane,
    FocusRightPane
};
enum class FocusCommandAction
{
    Nothing,
    FocusFileList,
    FocusTerminal,
    // Show the hidden pane (widening the window), then focus its terminal once built.
    ShowTerminalAndFocusIt,
};

struct FocusCommandFacts
{
    bool hasKeyWindow = false;
    bool modalShown = false;
    bool sheetAttached = false;
    bool terminalEnabled = false;
    FocusHolder focus = FocusHolder::Nothing;
};

FocusCommandAction focusCommandAction(FocusCommand command, const FocusCommandFacts &facts);

// The class name shown for the focus holder in the skip line of the log.
QString focusHolderName(FocusHolder holder);

} // namespace App
