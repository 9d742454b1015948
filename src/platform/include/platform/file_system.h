#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace Platform {

// The few file-system primitives whose failures the file operations must survive:
// renaming without replacing, copying one regular file, and making and removing
// entries. Behind an interface so that a test can make any of them fail (for example a
// rename that crosses file systems). Every call returns 0 or the errno value.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // Renames without ever replacing an existing entry: EEXIST when `to` is taken,
    // EXDEV when the two paths lie on different file systems.
    [[nodiscard]] virtual int renameNoReplace(const QString &from, const QString &to) = 0;

    // Copies the regular file `from` to the new file `to`, which must not exist yet.
    // Keeps the permission bits, the modification time and the user attributes. Does
    // not follow a symbolic link at `from` and refuses anything but a regular file.
    // A failed copy leaves nothing at `to`.
    [[nodiscard]] virtual int copyFile(const QString &from, const QString &to) = 0;

    [[nodiscard]] virtual int makeDirectory(const QString &path, mode_t mode) = 0;
    [[nodiscard]] virtual int makeSymbolicLink(const QByteArray &target, const QString &path) = 0;
    [[nodiscard]] virtual int makeFifo(const QString &path, mode_t mode) = 0;

    // Copies the "user." attributes of one entry to another without following links
    // (used for folders; copyFile already does it for files).
    [[nodiscard]] virtual int copyUserAttributes(const QString &from, const QString &to) = 0;

    // Removes a file, a symbolic link or an empty folder.
    [[nodiscard]] virtual int removeEntry(const QString &path) = 0;
};

// The process's file system: the real one, unless a test installed another.
FileSystem &fileSystem();
void setFileSystem(FileSystem *fileSystem);

// The real file system, for fakes that pass most calls through.
FileSystem &localFileSystem();

} // namespace Platform
