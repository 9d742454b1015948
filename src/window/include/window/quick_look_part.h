#pragma once

#include "window/app_services.h"

namespace Window {

// Gives the window parts the application's one preview window: the previewer is made
// on first use (when the first main window is shown, at the latest) and reads through
// the services' file system.
void plugInQuickLook(WindowParts &parts, const AppServices &services);

} // namespace Window
