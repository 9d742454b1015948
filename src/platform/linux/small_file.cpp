#include "platform/small_file.h"

#include "platform/native_file.h"
#include "platform/path_codec.h"

#include <cerrno>

#include <fcntl.h>

namespace Platform {
namespace {

Unexpected refused(const QString &path, int error)
{
    const QString what = QStringLiteral("read ") + path;
    if (error == EINVAL)
        return fail(what + QStringLiteral(": not a regular file"), EINVAL);
    if (error == EFBIG)
        return fail(what + QStringLiteral(": larger than expected"), EFBIG);
    return failFromErrno(what, error);
}

// Reads what the descriptor holds, at most `limit` bytes: a file may have grown since it
// was measured, and some (those of /proc) tell no size at all, so the buffer grows from
// the size told until the end or the limit.
Result<QByteArray> readUpTo(int fd, qint64 sizeTold, qint64 limit)
{
    QByteArray content;
    qint64 done = 0;
    // One byte more than the file holds, to see its end in the same read.
    qint64 capacity = qMin(qMax<qint64>(sizeTold, 0), limit) + 1;
    for (;;) {
        content.resize(capacity);
        const std::optional<std::int64_t> got =
            readFull(fd, content.data() + done, capacity - done);
        if (!got)
            return Unexpected{Error{QString(), errno}};
        done += *got;
        if (done < capacity)
            break;
        if (done > limit)
            return Unexpected{Error{QString(), EFBIG}};
        capacity = qMin(capacity * 2, limit + 1);
    }
    content.truncate(done);
    return content;
}

} // namespace

Result<QByteArray> readSmallFile(const QString &path, qint64 limit)
{
    Q_ASSERT(limit >= 0);
    OpenFileStatus status;
    const int fd = openRegularFileAt(workingFolderDescriptor, PathCodec::encode(path).constData(),
                                     LastLink::Follow, &status);
    if (fd < 0)
        return refused(path, -fd);
    // Only the open had to be kept from waiting; a read of a regular file waits for the
    // disk as it should, where a network or user-space file system would otherwise answer
    // a descriptor without waiting by "try again".
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        (void)closeFile(fd);
        return refused(path, error);
    }
    Result<QByteArray> content = status.size > limit ? Unexpected{Error{QString(), EFBIG}}
                                                     : readUpTo(fd, status.size, limit);
    (void)closeFile(fd);
    if (!content)
        return refused(path, content.error().code);
    return content;
}

} // namespace Platform
