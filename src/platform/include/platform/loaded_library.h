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

// A table's member for each function an X-macro list names, called as the function is.
// The argument names a function and a member, which parentheses would not.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define VEL_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;

// Resolves a whole table at once: LIST is an X-macro (LIST(X) expands X(name) for each
// function) and `functions` has a member named after each. True when all were found.
#define VEL_RESOLVE_FUNCTIONS(LIST, library, functions)                                            \
    [&vel_library_ = (library), &vel_functions_ = (functions)] {                                   \
        bool vel_complete_ = true;                                                                 \
        LIST(VEL_RESOLVE_FUNCTION_)                                                                \
        return vel_complete_;                                                                      \
    }()
#define VEL_RESOLVE_FUNCTION_(name)                                                                \
    vel_complete_ =                                                                                \
        ::Platform::resolveFunction(vel_library_, vel_functions_.name, #name) && vel_complete_;
