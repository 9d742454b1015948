#pragma once

#include <QLoggingCategory>

// One category per topic, all under "com.tessaline.app.". Each is off below the info
// level unless QT_LOGGING_RULES turns it on. Typed input, tokens and keys are never
// logged.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcWatcher)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
Q_DECLARE_LOGGING_CATEGORY(lcPaneFocus)
Q_DECLARE_LOGGING_CATEGORY(lcTerminal)
Q_DECLARE_LOGGING_CATEGORY(lcTerminalKeys)
Q_DECLARE_LOGGING_CATEGORY(lcSidebar)
Q_DECLARE_LOGGING_CATEGORY(lcRemote)
Q_DECLARE_LOGGING_CATEGORY(lcRelay)
