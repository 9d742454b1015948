/*
 * Opens a child folder by name, then compares the opened folder's own status with an earlier one,
 * so a different entry put in its place is refused.
 */
#include "folder_levels.h"

#include "platform/path_codec.h"

#include <cerrno>

namespace Core {

using Platform::Directory;
using Platform::Result;

Result<Directory> openSameFolder(Platform::FileSystem &fileSystem, const Directory &parent,
                                 const QByteArray &name, const Platform::EntryStatus &expected)
{
    Result<Directory> folder = fileSystem.openDirectoryAt(parent, name);
    if (!folder)
        return folder;
    // The empty name reads the status of the open folder itself, not of whatever the name leads to
    // now, which is what makes the comparison meaningful.
    const Result<Platform::EntryStatus> opened =
        fileSystem.statusAt(*folder, {}, Platform::Links::DontFollow);
    if (!opened)
        return Platform::Unexpected{opened.error()};
    if (!opened->isSameEntry(expected))
        return Platform::failFromErrno(Platform::PathCodec::decode(name), EBUSY);
    return folder;
}

} // namespace Core
