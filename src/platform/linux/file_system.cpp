#include "platform/file_system.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace Platform {
namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int copyContents(int from, int to)
{
    // copy_file_range shares extents where the file system can; plain reads and writes
    // are the fallback for file systems and kernels that refuse it.
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (copied == 0)
            return 0;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return errno;
    }
    std::vector<char> buffer(1 << 17);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer.data() + written, size_t(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += put;
        }
    }
}

// Copies the "user." attributes, which hold the colour tags among others. Other
// namespaces need privileges or belong to the file system, so they are left alone.
void copyAttributes(int from, int to)
{
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    const ssize_t got = ::flistxattr(from, names.data(), size_t(names.size()));
    if (got <= 0)
        return;
    names.truncate(got);
    for (const QByteArray &name : names.split('\0')) {
        if (!name.startsWith("user."))
            continue;
        const ssize_t valueSize = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (valueSize < 0)
            continue;
        QByteArray value(valueSize, '\0');
        const ssize_t read =
            ::fgetxattr(from, name.constData(), value.data(), size_t(value.size()));
        if (read >= 0)
            (void)::fsetxattr(to, name.constData(), value.constData(), size_t(read), 0);
    }
}

class LocalFileSystem final : public FileSystem
{
public:
    int renameNoReplace(const QString &from, const QString &to) override
    {
        const QByteArray source = QFile::encodeName(from);
        const QByteArray target = QFile::encodeName(to);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                        RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        return renameWithoutNoReplace(source, target);
    }

    int copyFile(const QString &from, const QString &to) override
    {
        const QByteArray source = QFile::encodeName(from);
        const QByteArray target = QFile::encodeName(to);
        // O_NONBLOCK keeps a FIFO from blocking the open; fstat then refuses it.
        FileDescriptor in(
            ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (in.get() < 0)
            return errno;
        struct stat info
        {
        };
        if (::fstat(in.get(), &info) != 0)
            return errno;
        if (!S_ISREG(info.st_mode))
            return EINVAL;
        FileDescriptor out(
            ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0)
            return errno;
        int error = copyContents(in.get(), out.get());
        if (error == 0) {
            copyAttributes(in.get(), out.get());
            if (::fchmod(out.get(), info.st_mode & 0777) != 0)
                error = errno;
            const struct timespec times[2] = {info.st_atim, info.st_mtim};
            (void)::futimens(out.get(), times);
        }
        if (error != 0)
            ::unlink(target.constData());
        return error;
    }

    int makeDirectory(const QString &path, mode_t mode) override
    {
        return ::mkdir(QFile::encodeName(path).constData(), mode) == 0 ? 0 : errno;
    }

    int makeSymbolicLink(const QByteArray &target, const QString &path) override
    {
        return ::symlink(target.constData(), QFile::encodeName(path).constData()) == 0 ? 0 : errno;
    }

    int makeFifo(const QString &path, mode_t mode) override
    {
        return ::mkfifo(QFile::encodeName(path).constData(), mode) == 0 ? 0 : errno;
    }

    int copyUserAttributes(const QString &from, const QString &to) override
    {
        // O_PATH descriptors refuse attribute calls, so folders are opened for reading.
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        FileDescriptor in(::open(QFile::encodeName(from).constData(), flags));
        FileDescriptor out(::open(QFile::encodeName(to).constData(), flags));
        if (in.get() < 0 || out.get() < 0)
            return errno;
        copyAttributes(in.get(), out.get());
        return 0;
    }

    int removeEntry(const QString &path) override
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat info
        {
        };
        if (::lstat(name.constData(), &info) != 0)
            return errno;
        const int result =
            S_ISDIR(info.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData());
        return result == 0 ? 0 : errno;
    }

private:
    // For file systems without RENAME_NOREPLACE: a hard link fails on a taken name, so
    // link and unlink is exact for files; folders get a last check before the rename.
    static int renameWithoutNoReplace(const QByteArray &source, const QByteArray &target)
    {
        struct stat info
        {
        };
        if (::lstat(source.constData(), &info) != 0)
            return errno;
        if (!S_ISDIR(info.st_mode)) {
            if (::link(source.constData(), target.constData()) != 0)
                return errno == EPERM ? lastCheckRename(source, target) : errno;
            if (::unlink(source.constData()) != 0) {
                const int error = errno;
                ::unlink(target.constData());
                return error;
            }
            return 0;
        }
        return lastCheckRename(source, target);
    }

    static int lastCheckRename(const QByteArray &source, const QByteArray &target)
    {
        struct stat existing
        {
        };
        if (::lstat(target.constData(), &existing) == 0)
            return EEXIST;
        return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
    }
};

FileSystem *s_installed = nullptr;

} // namespace

FileSystem &localFileSystem()
{
    static LocalFileSystem local;
    return local;
}

FileSystem &fileSystem()
{
    return s_installed ? *s_installed : localFileSystem();
}

void setFileSystem(FileSystem *fileSystem)
{
    s_installed = fileSystem;
}

} // namespace Platform
