#pragma once

class QWidget;

namespace Tools {

class CustomActionsStore;

// The settings window's page of custom actions: one card per action with its name and
// command, a button that adds one and buttons that delete them, and the help on
// "{files}". Every keystroke goes straight into the store; the page follows the store's
// changes from anywhere. The window adds it as a page.
QWidget *makeCustomActionsSettings(CustomActionsStore &store, QWidget *parent = nullptr);

} // namespace Tools
