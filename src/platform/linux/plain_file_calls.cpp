// The machine's plain calls on paths and open descriptors, as every FileSystem makes them
// unless a test overrides one.

#include "platform/file_system.h"
#include "platform/native_file.h"
#include "platform/path_codec.h"

#include <cerrno>

namespace Platform {

namespace {

// Failure text naming the call and the descriptor, such as "fsync of descriptor 7".
QString descriptorText(const char *call, int fd)
{
    return QLatin1String(call) + QStringLiteral(" of descriptor ") + QString::number(fd);
}

QString pathText(const char *call, const QString &path)
{
    return QLatin1String(call) + QLatin1Char(' ') + path;
}

// Zero means success; any other value is taken as the errno of the failed call and becomes a
// failure naming the call and the descriptor.
Result<void> doneOr(int error, const char *call, int fd)
{
    if (error)
        return failFromErrno(descriptorText(call, fd), error);
    return {};
}

} // namespace

Result<int> FileSystem::createNewFile(const QString &path, mode_t mode)
{
    const int fd = Platform::createNewFile(PathCodec::encode(path).constData(), mode);
    // A negative descriptor carries the error negated, so -fd recovers it: -13 reports error 13.
    if (fd < 0)
        return failFromErrno(pathText("create", path), -fd);
    return fd;
}

Result<void> FileSystem::syncFile(int fd)
{
    return doneOr(Platform::syncFile(fd), "fsync", fd);
}

Result<void> FileSystem::syncFileSystemOf(int fd)
{
    return doneOr(Platform::syncFileSystemOf(fd), "syncfs", fd);
}

Result<void> FileSystem::closeFile(int fd)
{
    return doneOr(Platform::closeFile(fd), "close", fd);
}

Result<qint64> FileSystem::readSome(int fd, void *into, qint64 size)
{
    // Unlike the calls that return an error code, readSome, readFull and seekFile signal failure
    // through their return value and leave the reason in errno.
    const std::int64_t got = Platform::readSome(fd, into, size);
    if (got < 0)
        return failFromErrno(descriptorText("read", fd), errno);
    return qint64(got);
}

Result<qint64> FileSystem::readFull(int fd, void *into, qint64 capacity)
{
    const std::optional<std::int64_t> got = Platform::readFull(fd, into, capacity);
    if (!got)
        return failFromErrno(descriptorText("read", fd), errno);
    return qint64(*got);
}

Result<qint64> FileSystem::seekFile(int fd, qint64 offset, int whence)
{
    const std::int64_t at = Platform::seekFile(fd, offset, whence);
    if (at < 0)
        return failFromErrno(descriptorText("lseek", fd), errno);
    return qint64(at);
}

Result<void> FileSystem::writeAt(int fd, const void *data, qint64 size, qint64 offset)
{
    return doneOr(Platform::writeAt(fd, data, size, offset), "pwrite", fd);
}

Result<OpenFileStatus> FileSystem::statusOfOpenFile(int fd)
{
    OpenFileStatus status;
    if (const int error = Platform::statusOfOpenFile(fd, status))
        return failFromErrno(descriptorText("fstat", fd), error);
    return status;
}

Result<void> FileSystem::entryStatusAt(int folder, const char *name, struct stat &status)
{
    // The name is decoded for the message, so the failure text shows the entry name rather than
    // its raw bytes; the folder descriptor is not named.
    if (const int error = Platform::entryStatusAt(folder, name, status))
        return failFromErrno(QStringLiteral("fstatat ") + PathCodec::decode(name), error);
    return {};
}

Result<void> FileSystem::removeFile(const QString &path)
{
    // The path is encoded to the system's bytes before the call and appears as given in the
    // failure text, such as "unlink /tmp/x".
    if (const int error = Platform::removeFile(PathCodec::encode(path).constData()))
        return failFromErrno(pathText("unlink", path), error);
    return {};
}

Result<void> FileSystem::removeEmptyFolder(const QString &path)
{
    if (const int error = Platform::removeEmptyFolder(PathCodec::encode(path).constData()))
        return failFromErrno(pathText("rmdir", path), error);
    return {};
}

// Pending writes get the system's own calls from here.
PendingWrites::Calls FileSystem::pendingWriteCalls()
{
    return PendingWrites::systemCalls();
}

} // namespace Platform
