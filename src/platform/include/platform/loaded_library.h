#pragma once

// A system library used through a few functions is loaded by QLibrary on first use
// rather than linked, so that a start of the program does not load and relocate it.

#include <QLibrary>

namespace Platform {

// Sets `function` to `name` in `library`, null when it is missing there. True when found.
template <typename Function>
bool resolveFunction(QLibrary &library, Function &function, const char *name)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace Platform
