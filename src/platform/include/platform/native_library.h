#pragma once

// System libraries loaded by their file name, without Qt, for the code that must not
// load Qt (the line diff); everything else uses loaded_library.h. No fake: a test that
// wants a library missing asks for a name that does not exist.

#include <cstring>

namespace Platform {

// The library with this file name (such as "libicuuc.so.72"), loaded for the life of the
// process with its names kept to itself, as a linked one would be; null when it cannot
// be loaded.
void *loadNativeLibrary(const char *fileName);
// The function `name` of a library loadNativeLibrary gave, or null.
void *nativeLibraryFunction(void *library, const char *name);
// The function `name` wherever the process has it loaded already (a library that
// another brought in), or null.
void *loadedFunction(const char *name);

// Sets `function` to `name` in `library`, null when it is missing there. True when found.
template <typename Function>
bool resolveNativeFunction(void *library, const char *name, Function &function)
{
    void *found = nativeLibraryFunction(library, name);
    std::memcpy(&function, &found, sizeof function);
    return found != nullptr;
}

} // namespace Platform
