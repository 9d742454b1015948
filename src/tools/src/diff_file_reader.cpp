#include "diff_file_reader.h"

#include "platform/path_codec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tools {

QByteArray nativePath(const QString &path)
{
    for (const QChar c : path)
        if (c.unicode() >= 0x80)
            return Platform::PathCodec::encode(path);
    return path.toLatin1();
}

QString nameFromNative(const char *name)
{
    const qsizetype length = qsizetype(std::strlen(name));
    for (qsizetype i = 0; i < length; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return Platform::PathCodec::decode(QByteArrayView(name, length));
    return QString::fromLatin1(name, length);
}

DiffFileReader::DiffFileReader(const QString &path, Links links)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(nativePath(path).constData(), flags);
    if (fd < 0)
        return;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = qint64(st.st_size);
}

DiffFileReader::~DiffFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<qint64> DiffFileReader::fill(char *into, qint64 capacity)
{
    if (m_fd < 0)
        return std::nullopt;
    qint64 done = 0;
    while (done < capacity) {
        const ssize_t got = ::read(m_fd, into + done, size_t(capacity - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace Tools
