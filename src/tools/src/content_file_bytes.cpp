#include "content_file_bytes.h"

#include "platform/file_system.h"

namespace Tools {

std::unique_ptr<QFile> openContentsFile(Platform::FileSystem &fileSystem, const QString &path)
{
    std::unique_ptr<QFile> file = Platform::openRegularQFile(fileSystem, path);
    if (!file || file->size() > contentsSizeCap)
        return nullptr;
    return file;
}

} // namespace Tools
