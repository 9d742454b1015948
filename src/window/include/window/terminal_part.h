#pragma once

#include "window/app_services.h"

namespace Window {

// Gives the window's parts their terminals: one session store of login shells per
// window and the pane that shows the active tab's session. The font and theme settings
// are read once for all windows and applied to each new terminal view.
void plugInTerminals(WindowParts &parts, const AppServices &services);

} // namespace Window
