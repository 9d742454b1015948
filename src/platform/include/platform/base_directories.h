#pragma once

namespace Platform {

// The desktop's base directories (XDG_CONFIG_HOME, XDG_DATA_HOME and the rest) must be
// absolute; a relative one is to be ignored, yet the toolkit and GIO would both take it
// below the working folder and put the settings, the data and the Trash there. Removes
// such values from this process's environment, so that every reader falls back to the
// standard folder, and drops relative folders from the search lists. Called first thing
// in main, before anything reads them.
void ignoreRelativeBaseDirectories();

} // namespace Platform
