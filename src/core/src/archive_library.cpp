#include "archive_library.h"

#include "platform/loaded_library.h"

namespace Core::Archives {

const Library *Library::load()
{
    static const Library loaded = [] {
        QLibrary file(QStringLiteral("archive"), 13);
        Library functions;
        bool complete = true;
#define VEL_ARCHIVE_FUNCTION(name)                                                                 \
    complete = Platform::resolveFunction(file, functions.name, #name) && complete;
        VEL_ARCHIVE_FUNCTIONS(VEL_ARCHIVE_FUNCTION)
#undef VEL_ARCHIVE_FUNCTION
        if (!complete)
            functions.archive_write_close = nullptr;
        return functions;
    }();
    return loaded.archive_write_close ? &loaded : nullptr;
}

} // namespace Core::Archives
