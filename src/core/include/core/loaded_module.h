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

// A system library used through a few functions is loaded the same way, by QLibrary on
// first use: `function` is set to `name` in `library`, null when it is missing there.
// True when found.
template <typename Function>
bool resolveFunction(QLibrary &library, Function &function, const char *name)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace Core
