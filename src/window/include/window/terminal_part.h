#pragma once

#include "window/app_services.h"

#include <functional>
#include <memory>

namespace Terminal {
class ShellSession;
}

namespace Window {

// Gives the window's parts their terminals: one session store of login shells per
// window and the pane that shows the active tab's session. The font and theme
// settings, the notifier and the application badge are made once for all windows;
// every window's unread and AI-tool counts add up on the badge, and a click on a
// notification brings its session forward. Replaces makers set before.
void plugInTerminals(WindowParts &parts, const AppServices &services);
// The same with another maker of shells, for tests that want no real processes.
void plugInTerminals(
    WindowParts &parts, const AppServices &services,
    std::function<std::unique_ptr<Terminal::ShellSession>(const QString &folder)> makeSession);

} // namespace Window
