#pragma once

#include "core/user_defaults.h"

// The sidebar's stored settings, each declared once. "showRecentFiles" and
// "recentFilesLimit" are the application's (App::Settings), shared with the menus.
namespace Sidebar::Settings {

inline const Core::Setting<bool> suppressRemovalConfirmation{"suppressRemovalConfirmation", false};
inline const Core::Setting<bool> showRecentDirectories{"showRecentDirectories", true};
inline const Core::Setting<bool> recentFilesCollapsed{"recentFilesCollapsed", false};
inline const Core::Setting<bool> recentDirectoriesCollapsed{"recentDirectoriesCollapsed", false};
inline const Core::Setting<bool> cloudSectionCollapsed{"cloudSectionCollapsed", false};
inline const Core::Setting<bool> obsidianSectionCollapsed{"obsidianSectionCollapsed", false};

} // namespace Sidebar::Settings
