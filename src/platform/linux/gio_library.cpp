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
    if (!VEL_RESOLVE_FUNCTIONS(VEL_GIO_FUNCTIONS, library, functions))
        return std::nullopt;
    return functions;
}

const GioFunctions *gio()
{
    static const std::optional<GioFunctions> loaded = loadGio(QStringLiteral("gio-2.0"));
    return loaded ? &*loaded : nullptr;
}

} // namespace Platform
