/*
 * Defines the program's logging categories, one for each area, so output can be switched on by
 * area through Qt's logging rules.
 */
#include "core/logging.h"

// QtWarningMsg leaves debug and info messages off until a rule enables them.
Q_LOGGING_CATEGORY(lcSettings, "com.tessaline.app.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFiles, "com.tessaline.app.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWatcher, "com.tessaline.app.watcher", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "com.tessaline.app.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWindow, "com.tessaline.app.window", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPaneFocus, "com.tessaline.app.pane-focus", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTerminal, "com.tessaline.app.terminal", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTerminalKeys, "com.tessaline.app.terminal-keys", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSidebar, "com.tessaline.app.sidebar", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRemote, "com.tessaline.app.remote", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRelay, "com.tessaline.app.relay", QtWarningMsg)
