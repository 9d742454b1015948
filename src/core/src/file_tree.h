#pragma once

#include <QString>

namespace Platform {
class FileSystem;
}

namespace Core::FileTree {

// Whether something exists at the path, a dangling symbolic link included.
bool exists(const QString &path);
// Whether the entry itself (not a link's target) is a folder.
bool isFolder(const QString &path);
// Whether `path` is the folder `folder` or lies below it, judged on the real file
// system: both sides with their symbolic links resolved.
bool isSameOrInside(const QString &path, const QString &folder);

struct CopyOutcome
{
    int error = 0;
    bool createdTarget = false; // something was made at the target (to clean up on failure)
};

// Copies an entry with everything below it to `target`, which must not exist. Links
// are copied as links, FIFOs are made anew, devices and sockets fail the copy; every
// entry is created exclusively. A folder's entries are read before any is copied.
CopyOutcome copyTree(Platform::FileSystem &fileSystem, const QString &source,
                     const QString &target);

// Removes an entry with everything below it, never following links. Goes on past
// failures and returns the first errno, or 0.
int removeTree(Platform::FileSystem &fileSystem, const QString &path);

} // namespace Core::FileTree
