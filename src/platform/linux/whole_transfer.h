#pragma once

// Reading and writing a whole range of a file, for the file code of this folder. Safe in
// a child between fork() and exec(): it allocates nothing.

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>

#include <sys/types.h>
#include <unistd.h>

namespace Platform {

// Moves the whole range with pread or pwrite, which may move less than asked for or be
// interrupted; false when the file ends or fails first.
template <typename Bytes, typename Transfer>
bool transferAll(int fd, Bytes *bytes, qint64 size, qint64 offset, Transfer transfer)
{
    if (size < 0 || offset < 0)
        return false;
    while (size > 0) {
        const ssize_t n = transfer(fd, bytes, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Writes all of `data` into a new, empty file, from its start.
inline bool writeAll(int fd, const QByteArray &data)
{
    return transferAll(fd, data.constData(), data.size(), 0, ::pwrite);
}

} // namespace Platform
