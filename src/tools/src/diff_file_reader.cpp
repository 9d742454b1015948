/*
 * Implements DiffFileReader with plain POSIX calls: a constructor opens and checks a regular file,
 * and fill reads from it.
 */
#include "diff_file_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tools {

DiffFileReader::DiffFileReader(const char *nativePath, Links links)
    : DiffFileReader(AT_FDCWD, nativePath, links)
{
}

DiffFileReader::DiffFileReader(int folder, const char *nativePath, Links links)
{
    // O_NONBLOCK keeps open from waiting on a FIFO; O_NOFOLLOW fails the open when the last
    // component is a link.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::openat(folder, nativePath, flags);
    if (fd < 0)
        return;
    struct stat st
    {
    };
    // A non-regular file, or one whose status cannot be read, is closed and m_fd stays -1, so
    // isOpen is false and fill yields none.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = std::int64_t(st.st_size);
}

DiffFileReader::~DiffFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<std::int64_t> DiffFileReader::fill(char *into, std::int64_t capacity)
{
    if (m_fd < 0)
        return std::nullopt;
    std::int64_t done = 0;
    while (done < capacity) {
        const ssize_t got = ::read(m_fd, into + done, size_t(capacity - done));
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        // Zero bytes means end of file, so done may then be below capacity.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace Tools
