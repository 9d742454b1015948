#include "regular_file.h"

#include "platform/path_codec.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Remote::Server {

RegularFile::RegularFile(const QString &path)
{
    const int fd = ::open(Platform::PathCodec::encode(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    // A regular file never blocks in the non-blocking sense; reads simply wait for the
    // disk, as they should on a worker thread.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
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
        if (got <= 0)
            break;
        filled += got;
    }
    data.truncate(filled);
    return data;
}

} // namespace Remote::Server
