#pragma once

#include "platform/path_codec.h"

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Core {

// Opens a file for reading only when it is a regular file (following links). The
// check is made on the open descriptor, so the path cannot be swapped for a FIFO or a
// device in between; O_NONBLOCK keeps the open itself from waiting on a FIFO. Returns
// the descriptor or -1.
inline int openRegularFile(const QString &path)
{
    const int fd = ::open(Platform::PathCodec::encode(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Regular files never block; reads should simply wait for the disk.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace Core
