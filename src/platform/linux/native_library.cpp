/*
 * Wraps dlopen and dlsym: libraries load lazily with local symbols, a null library yields null,
 * and loadedFunction searches the default scope.
 */
#include "platform/native_library.h"

#include <dlfcn.h>

namespace Platform {

void *loadNativeLibrary(const char *fileName)
{
    return ::dlopen(fileName, RTLD_LAZY | RTLD_LOCAL);
}

void *nativeLibraryFunction(void *library, const char *name)
{
    return library ? ::dlsym(library, name) : nullptr;
}

void *loadedFunction(const char *name)
{
    return ::dlsym(RTLD_DEFAULT, name);
}

} // namespace Platform
