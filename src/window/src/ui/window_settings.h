#pragma once

#include "app/app_settings.h"
#include "core/user_defaults.h"

// The stored settings that the main window reads and writes, each declared once here.
namespace Window::Settings {

using App::Settings::terminalEnabled;
// The pane's preferred width in points; unset until the user drags it wide enough.
inline const char *const terminalPaneWidthKey = "terminalPaneWidth";
inline const Core::Setting<bool> terminalPulseUnreadIcon{"terminalPulseUnreadIcon", true};
inline const Core::Setting<bool> volumesSectionCollapsed{"volumesSectionCollapsed", false};

} // namespace Window::Settings
