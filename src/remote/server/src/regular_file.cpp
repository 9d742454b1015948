/*
 * Owns a read-only descriptor from the file system service, closes it on destruction unless
 * release() hands it over, and reads in a loop until the count is met.
 */
#include "regular_file.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace Remote::Server {

// std::max turns any negative result into -1, so every other member only needs to test m_fd >= 0.
RegularFile::RegularFile(Platform::FileSystem &fileSystem, const QString &path)
    : m_fd(std::max(fileSystem.openRegularFile(path), -1))
{
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int RegularFile::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

QByteArray RegularFile::read(qsizetype count)
{
    QByteArray data;
    if (m_fd < 0 || count <= 0)
        return data;
    data.resize(count);
    qsizetype filled = 0;
    while (filled < count) {
        const ssize_t got = ::read(m_fd, data.data() + filled, size_t(count - filled));
        if (got < 0 && errno == EINTR)
            continue;
        // Both end of file (0) and a failed read end the loop, and truncate keeps only the filled
        // bytes.
        if (got <= 0)
            break;
        filled += got;
    }
    data.truncate(filled);
    return data;
}

} // namespace Remote::Server
