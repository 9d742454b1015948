/*
 * Wraps a descriptor opened through Platform::FileSystem as a DiffFileReader. open and openAt
 * differ only in how the file is opened, and both hand the result to opened, which records the
 * size and owns the descriptor until destruction.
 */
#include "diff_disk_file.h"

#include "platform/file_system.h"

namespace Tools {

std::unique_ptr<DiffDiskFile> DiffDiskFile::open(Platform::FileSystem &fileSystem,
                                                 const QString &path)
{
    return opened(fileSystem, fileSystem.openRegularFile(path));
}

std::unique_ptr<DiffDiskFile> DiffDiskFile::openAt(Platform::FileSystem &fileSystem,
                                                   const Platform::Directory &folder,
                                                   const QByteArray &name)
{
    return opened(fileSystem, fileSystem.openRegularFileAt(folder, name));
}

std::unique_ptr<DiffDiskFile> DiffDiskFile::opened(Platform::FileSystem &fileSystem,
                                                   const Platform::Result<int> &fd)
{
    if (!fd)
        return nullptr;
    // The size is read once here and size() keeps reporting it.
    const Platform::Result<Platform::OpenFileStatus> status = fileSystem.statusOfOpenFile(*fd);
    if (!status) {
        (void)fileSystem.closeFile(*fd);
        return nullptr;
    }
    return std::unique_ptr<DiffDiskFile>(new DiffDiskFile(fileSystem, *fd, status->size));
}

DiffDiskFile::~DiffDiskFile()
{
    // Only read: a failed close loses nothing.
    (void)m_fileSystem.closeFile(m_fd);
}

std::optional<std::int64_t> DiffDiskFile::fill(char *into, std::int64_t capacity)
{
    // A failed read yields none, which sameContents treats as different files.
    const Platform::Result<qint64> got = m_fileSystem.readFull(m_fd, into, capacity);
    if (!got)
        return std::nullopt;
    return *got;
}

} // namespace Tools
