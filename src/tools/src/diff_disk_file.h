#pragma once

#include "platform/result.h"
#include "tools/diff_script.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace Platform {
class Directory;
class FileSystem;
} // namespace Platform

namespace Tools {

// A regular file open for reading through the application's file system, closed when the
// object goes: the comparisons read every file this way, so that a test can make any of
// their calls fail.
class DiffDiskFile final : public DiffFileReader
{
public:
    // The regular file at `path` (links followed); none when it is anything else or cannot
    // be opened.
    static std::unique_ptr<DiffDiskFile> open(Platform::FileSystem &fileSystem,
                                              const QString &path);
    // The regular file at `name`, a path below the open folder `folder` whose last link is
    // refused.
    static std::unique_ptr<DiffDiskFile> openAt(Platform::FileSystem &fileSystem,
                                                const Platform::Directory &folder,
                                                const QByteArray &name);
    ~DiffDiskFile() override;
    DiffDiskFile(const DiffDiskFile &) = delete;
    DiffDiskFile &operator=(const DiffDiskFile &) = delete;

    std::int64_t size() const override { return m_size; }
    std::optional<std::int64_t> fill(char *into, std::int64_t capacity) override;

private:
    // The file `fd` opened, once its size is known; none when the open failed.
    static std::unique_ptr<DiffDiskFile> opened(Platform::FileSystem &fileSystem,
                                                const Platform::Result<int> &fd);
    DiffDiskFile(Platform::FileSystem &fileSystem, int fd, std::int64_t size)
        : m_fileSystem(fileSystem), m_fd(fd), m_size(size)
    {
    }

    Platform::FileSystem &m_fileSystem;
    int m_fd;
    std::int64_t m_size;
};

} // namespace Tools
