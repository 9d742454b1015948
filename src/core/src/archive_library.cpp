/*
 * Resolves libarchive's functions once per process and hands out their table, or null when loading
 * failed.
 */
#include "archive_library.h"

#include "platform/loaded_library.h"

namespace Core::Archives {

const Library *Library::load()
{
    static const Library loaded = [] {
        QLibrary file(QStringLiteral("archive"), 13);
        Library functions;
        // One unresolved function clears archive_write_close, the member load() checks.
        if (!VEL_RESOLVE_FUNCTIONS(VEL_ARCHIVE_FUNCTIONS, file, functions))
            functions.archive_write_close = nullptr;
        return functions;
    }();
    return loaded.archive_write_close ? &loaded : nullptr;
}

} // namespace Core::Archives
