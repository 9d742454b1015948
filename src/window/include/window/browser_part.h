#pragma once

#include "window/app_services.h"

namespace Window {

// The maker of every tab's browser, for WindowParts::makeBrowserView. The browsers it
// makes share one set of file operations and one undo of trash steps, which it keeps
// for as long as any copy of the maker lives.
std::function<QWidget *(const App::BrowserContext &, QWidget *parent)>
browserMaker(const AppServices &services);

} // namespace Window
