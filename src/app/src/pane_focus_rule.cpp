/*
 * Pure rules for moving keyboard focus between the file list and the terminal, by pointer position
 * or by focus command. shouldFollowMouse gates every pointer-driven move: the option is on, the
 * app is active and the window key, no modal or sheet is present, no button is held and the user
 * is not typing. applyMouseFollow splits the content at the terminal's left edge, and
 * focusCommandAction handles explicit commands.
 */
#include "app/pane_focus_rule.h"

namespace App {

bool shouldFollowMouse(const FocusConditions &c)
{
    return c.followsMouse && c.applicationActive && c.windowIsKey && !c.modalShown &&
           !c.sheetAttached && !c.mouseButtonPressed && !c.userIsTyping();
}

MouseFollow applyMouseFollow(const MouseFollowFacts &facts)
{
    if (!facts.hasTerminalView || !shouldFollowMouse(facts.conditions))
        return MouseFollow::Skipped;
    if (!facts.pointerInsideContent)
        return MouseFollow::PointerOutsideWindow;
    const bool terminalFocused = facts.conditions.focus == FocusHolder::Terminal;
    // A pointer exactly on the left edge counts as over the terminal.
    if (facts.pointerX >= facts.terminalLeftEdge)
        return terminalFocused ? MouseFollow::FocusAlreadyRight : MouseFollow::FocusTerminal;
    // Left of the terminal: only a terminal that holds the focus gives it up, so a
    // sidebar field or the file list keeps it.
    return terminalFocused ? MouseFollow::FocusFileList : MouseFollow::FocusAlreadyRight;
}

bool focusFileListOnEnteringBrowser(const FocusConditions &conditions)
{
    return shouldFollowMouse(conditions) && conditions.focus == FocusHolder::Terminal;
}

bool focusTerminalOnEnteringPane(const FocusConditions &conditions)
{
    return shouldFollowMouse(conditions) && conditions.focus != FocusHolder::Terminal;
}

FocusCommandAction focusCommandAction(FocusCommand command, const FocusCommandFacts &facts)
{
    // Without a key window, or while a modal or sheet is up, no command acts.
    if (!facts.hasKeyWindow || facts.modalShown || facts.sheetAttached)
        return FocusCommandAction::Nothing;
    const bool terminalFocused = facts.focus == FocusHolder::Terminal;
    switch (command) {
    case FocusCommand::FocusLeftPane:
        return FocusCommandAction::FocusFileList;
    case FocusCommand::FocusRightPane:
        // With the terminal off, both right-pane commands show it and focus it, whatever holds the
        // focus.
        if (!facts.terminalEnabled)
            return FocusCommandAction::ShowTerminalAndFocusIt;
        return terminalFocused ? FocusCommandAction::Nothing : FocusCommandAction::FocusTerminal;
    case FocusCommand::ToggleTerminalFocus:
        if (!facts.terminalEnabled)
            return FocusCommandAction::ShowTerminalAndFocusIt;
        return terminalFocused ? FocusCommandAction::FocusFileList
                               : FocusCommandAction::FocusTerminal;
    }
    return FocusCommandAction::Nothing;
}

QString focusHolderName(FocusHolder holder)
{
    switch (holder) {
    case FocusHolder::Nothing:
        // Each holder maps to a fixed label; the empty string after the switch is reached only for
        // a value outside the enum.
        return QStringLiteral("なし");
    case FocusHolder::Terminal:
        return QStringLiteral("TerminalView");
    case FocusHolder::EditableText:
        return QStringLiteral("TextEdit");
    case FocusHolder::TextField:
        return QStringLiteral("LineEdit");
    case FocusHolder::FileList:
        return QStringLiteral("FileList");
    case FocusHolder::Other:
        return QStringLiteral("Other");
    }
    return {};
}

} // namespace App
