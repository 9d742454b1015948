#include "gio_library.h"

#include "platform/loaded_library.h"

#include <QLibrary>

namespace Platform {

std::optional<GioFunctions> loadGio(const QString &libraryName)
{
    QLibrary library(libraryName, 0);
    // GIO keeps types and threads of its own once used: it stays loaded.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    GioFunctions functions;
    bool complete = true;
#define VEL_GIO_RESOLVE(name)                                                                      \
    complete = resolveFunction(library, functions.name, #name) && complete;
    VEL_GIO_FUNCTIONS(VEL_GIO_RESOLVE)
#undef VEL_GIO_RESOLVE
    if (!complete)
        return std::nullopt;
    return functions;
}

const GioFunctions *gio()
{
    static const std::optional<GioFunctions> loaded = loadGio(QStringLiteral("gio-2.0"));
    return loaded ? &*loaded : nullptr;
}

} // namespace Platform
