#pragma once

// Parts that need large libraries (video probing, text recognition, PDF reading) live in
// modules of their own, loaded when first used: those libraries and the many they pull
// in then cost a start of the program nothing.

#include <QLibrary>
#include <QtGlobal>

namespace Core {

// The entry point `symbol` of the module file `fileName`, looked for beside the program,
// then at `builtAt` (where the build put it). The module stays loaded for the rest of
// the run. Null when the module or the entry is missing.
QFunctionPointer loadedModuleEntry(const char *fileName, const char *builtAt, const char *symbol);

} // namespace Core
