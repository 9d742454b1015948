#include "core/logging.h"

Q_LOGGING_CATEGORY(lcSettings, "com.tessaline.app.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFiles, "com.tessaline.app.files", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWatcher, "com.tessaline.app.watcher", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "com.tessaline.app.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWindow, "com.tessaline.app.window", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPaneFocus, "com.tessaline.app.pane-focus", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTerminal, "com.tessaline.app.terminal", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTerminalKeys, "com.tessaline.app.terminal-keys", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSidebar, "com.tessaline.app.sidebar", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRemote, "com.tessaline.app.remote", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRelay, "com.tessaline.app.relay", QtInfoMsg)
