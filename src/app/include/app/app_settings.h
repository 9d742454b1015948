#pragma once

#include "core/app_language.h"
#include "core/user_defaults.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

// The application's own stored settings, each declared once with its key and
// default. Windows, menus and the settings window read and write the same keys.
namespace App::Settings {

inline const Core::Setting<bool> showHiddenFiles{"showHiddenFiles", false};
inline const Core::Setting<bool> showPathBar{"showPathBar", true};
inline const Core::Setting<bool> showStatusBar{"showStatusBar", true};
// The terminal pane is shown.
inline const Core::Setting<bool> terminalEnabled{"terminalEnabled", false};
inline const Core::Setting<QString> viewMode{"viewMode", QStringLiteral("list")};
inline const Core::Setting<bool> showRecentFiles{"showRecentFiles", true};
inline const Core::Setting<bool> showRecentDirectories{"showRecentDirectories", true};
inline const Core::Setting<int> recentFilesLimit{"recentFilesLimit", 10};
inline const Core::Setting<bool> suppressRemovalConfirmation{"suppressRemovalConfirmation", false};
// Quit without asking, even while programs run in the terminals.
inline const Core::Setting<bool> suppressQuitConfirmation{"suppressQuitConfirmation", false};

// The terminal keyboard settings, as the settings window edits them.
inline const Core::Setting<QString> terminalSendKey{"terminalSendKey",
                                                    QStringLiteral("enterSends")};
inline const Core::Setting<bool> terminalAutoASCII{"terminalAutoASCII", true};

// The choices offered for recentFilesLimit.
inline constexpr int recentFilesLimitChoices[] = {5, 10, 15, 20, 30};

// The terminal notifier's and the pane focus rule's defaults.
inline const Core::Setting<bool> terminalNotifyEnabled{"terminalNotifyEnabled", true};
inline const Core::Setting<double> terminalNotifyDelay{"terminalNotifyDelay", 0.5};
inline const Core::Setting<QString> terminalNotifySound{"terminalNotifySound",
                                                        QStringLiteral("default")};
inline const Core::Setting<QString> terminalNotifyDoneSound{"terminalNotifyDoneSound",
                                                            QStringLiteral("Glass")};
inline const Core::Setting<double> terminalNotifyIdleThreshold{"terminalNotifyIdleThreshold", 10.0};
inline const Core::Setting<bool> terminalUseMetal{"terminalUseMetal", true};
inline const Core::Setting<bool> paneFocusFollowsMouse{"paneFocusFollowsMouse", true};
inline const Core::Setting<bool> terminalPulseUnreadIcon{"terminalPulseUnreadIcon", true};

// The seven values registered at start-up: what a read gives while the user has
// stored nothing. They are never written to the user's file.
QVariantMap registeredDefaults();
void registerDefaults(Core::UserDefaults &defaults);

// The older preferences domain whose settings are copied once into ours.
inline const QStringList olderPreferenceDomains{QStringLiteral("jp.Dorvantix.Olvenbrook")};

// The language given for this run: the argument after the first "--lang" among the
// process arguments, when it is one of the exact language codes. Only the first
// "--lang" counts.
std::optional<Core::AppLanguage> languageOverride(const QStringList &arguments);

} // namespace App::Settings
