#include "platform/file_system.h"

#include "platform/native_file.h"
#include "platform/path_codec.h"
#include "platform/small_file.h"

#include <QtGlobal>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <utility>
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
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The failure of `call` on `path` with the errno value `error`: the call, the path and the
// system's text. An empty path is the open folder itself.
Unexpected failedCall(int error, const char *call, const QString &path)
{
    const QString what = QLatin1String(call);
    return failFromErrno(path.isEmpty() ? what : what + QLatin1Char(' ') + path, error);
}

// The same for a call on the entry `name` of an open folder.
Unexpected failedCall(int error, const char *call, const QByteArray &name)
{
    return failedCall(error, call, PathCodec::decode(name));
}

// Nothing when `error` is 0, else the failure of `call`.
template <typename Path> Result<void> outcome(int error, const char *call, const Path &path)
{
    if (error == 0)
        return {};
    return failedCall(error, call, path);
}

// A chunk small enough that progress shows and a stop is heard within a moment.
constexpr size_t copyChunk = 8 << 20;

// With `writeOut`, each whole chunk starts going to the disk as soon as it is copied, so
// that a large file is mostly there when its copy ends rather than only starting then.
// The copy ends at the end of the file, or once `size` bytes (the size the file had when
// it was opened, above 0) are copied: a small file then takes one call, with no second one
// only to find its end, and a file that grows meanwhile is copied as it was.
int copyContents(int from, int to, const FileSystem::CopyProgress &progress, bool writeOut,
                 off_t size)
{
    const auto goOn = [&](qint64 bytes) { return !progress || progress(bytes); };
    const auto whole = [&](off_t done) { return size > 0 && done >= size; };
    off_t done = 0;
    // copy_file_range shares extents where the file system can; plain reads and writes
    // are the fallback for file systems and kernels that refuse it.
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, copyChunk, 0);
        if (copied == 0)
            return 0;
        if (copied > 0) {
            if (writeOut && size_t(copied) == copyChunk)
                (void)::sync_file_range(to, done, copied, SYNC_FILE_RANGE_WRITE);
            done += copied;
            if (!goOn(copied))
                return ECANCELED;
            if (whole(done))
                return 0;
            continue;
        }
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
        done += got;
        if (!goOn(got))
            return ECANCELED;
        if (whole(done))
            return 0;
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

qint64 nanoseconds(const struct statx_timestamp &time)
{
    return qint64(time.tv_sec) * 1000000000LL + qint64(time.tv_nsec);
}

EntryType entryType(unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return EntryType::Folder;
    case DT_REG:
        return EntryType::File;
    case DT_LNK:
        return EntryType::Link;
    case DT_UNKNOWN:
        return EntryType::Unknown;
    default:
        return EntryType::Other;
    }
}

Result<EntryStatus> statusOf(int folder, const char *name, int flags, const QString &path)
{
    constexpr unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    struct statx info
    {
    };
    if (::statx(folder, name, flags | AT_NO_AUTOMOUNT, mask, &info) != 0)
        return failedCall(errno, "stat", path);
    EntryStatus status;
    status.mode = info.stx_mode;
    status.owner = info.stx_uid;
    status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    status.size = qint64(info.stx_size);
    status.modified = nanoseconds(info.stx_mtime);
    status.changed = nanoseconds(info.stx_ctime);
    status.created =
        (info.stx_mask & STATX_BTIME) ? std::optional(nanoseconds(info.stx_btime)) : std::nullopt;
    return status;
}

int result(int returned)
{
    return returned == 0 ? 0 : errno;
}

// For file systems without RENAME_NOREPLACE: a hard link fails on a taken name, so
// link and unlink is exact for files; folders get a last check before the rename.
int lastCheckRename(const QByteArray &source, const QByteArray &target)
{
    struct stat existing
    {
    };
    if (::lstat(target.constData(), &existing) == 0)
        return EEXIST;
    return result(::rename(source.constData(), target.constData()));
}

int renameWithoutNoReplace(const QByteArray &source, const QByteArray &target)
{
    struct stat info
    {
    };
    if (::lstat(source.constData(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return lastCheckRename(source, target);
    if (::link(source.constData(), target.constData()) != 0)
        return errno == EPERM ? lastCheckRename(source, target) : errno;
    if (::unlink(source.constData()) != 0) {
        const int error = errno;
        ::unlink(target.constData());
        return error;
    }
    return 0;
}

// Whether the open file has the permission bits `mode`, as a file made with them has unless
// the umask or the folder's default access list took some away.
bool hasMode(int fd, mode_t mode)
{
    struct stat info
    {
    };
    return ::fstat(fd, &info) == 0 && (info.st_mode & 07777) == mode;
}

// 0 when the open descriptor is a regular file, made blocking again: reads from a
// regular file should simply wait for the disk. EINVAL for any other kind of entry.
int readyRegularFile(int fd)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

// The file just opened as `fd` (negative: errno tells why it was not) for openRegularFile
// and openRegularFileAt, once it is a regular file read without waiting.
template <typename Name> Result<int> regularFile(int fd, const Name &name)
{
    if (fd < 0)
        return failedCall(errno, "open", name);
    if (const int error = readyRegularFile(fd)) {
        ::close(fd);
        return failedCall(error, "open", name);
    }
    return fd;
}

class LocalFileSystem final : public FileSystem
{
public:
    Result<EntryStatus> status(const QString &path, Links links) override
    {
        const int flags = links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW;
        return statusOf(AT_FDCWD, PathCodec::encode(path).constData(), flags, path);
    }

    Result<QString> realPath(const QString &path) override
    {
        char *real = ::realpath(PathCodec::encode(path).constData(), nullptr);
        if (!real)
            return failFromErrno(QStringLiteral("realpath"));
        QString resolved = PathCodec::decode(real);
        std::free(real);
        return resolved;
    }

    Result<void> renameNoReplace(const QString &from, const QString &to) override
    {
        const QByteArray source = PathCodec::encode(from);
        const QByteArray target = PathCodec::encode(to);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                        RENAME_NOREPLACE) == 0)
            return {};
        if (errno != EINVAL && errno != ENOSYS)
            return failedCall(errno, "rename", from);
        return outcome(renameWithoutNoReplace(source, target), "rename", from);
    }

    Result<void> makeDirectory(const QString &path, mode_t mode) override
    {
        return outcome(result(::mkdir(PathCodec::encode(path).constData(), mode)), "mkdir", path);
    }

    Result<Directory> openDirectory(const QString &path) override
    {
        const int fd =
            ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return failedCall(errno, "open", path);
        return Directory(fd);
    }

    Result<int> openRegularFile(const QString &path) override
    {
        // O_NONBLOCK keeps the open itself from waiting on a FIFO; fstat then refuses it.
        return regularFile(::open(PathCodec::encode(path).constData(),
                                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
                           path);
    }

    Result<int> openRegularFileAt(const Directory &folder, const QByteArray &name) override
    {
        return regularFile(::openat(folder.fd(), name.constData(),
                                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC),
                           name);
    }

    Result<QByteArray> readSmallFile(const QString &path, qint64 limit) override
    {
        return Platform::readSmallFile(path, limit);
    }

    Result<qint64> freeSpace(const QString &path) override
    {
        struct statvfs volume;
        if (::statvfs(PathCodec::encode(path).constData(), &volume) != 0)
            return failFromErrno(QStringLiteral("statvfs"));
        const unsigned long long available =
            static_cast<unsigned long long>(volume.f_bavail) * volume.f_frsize;
        return qint64(qMin<unsigned long long>(available, std::numeric_limits<qint64>::max()));
    }

    Result<EntryStatus> statusAt(const Directory &folder, const QByteArray &name,
                                 Links links) override
    {
        int flags = links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW;
        if (name.isEmpty())
            flags |= AT_EMPTY_PATH;
        return statusOf(folder.fd(), name.constData(), flags, PathCodec::decode(name));
    }

    Result<Directory> openDirectoryAt(const Directory &folder, const QByteArray &name) override
    {
        const int fd = ::openat(folder.fd(), name.constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return failedCall(errno, "open", name);
        return Directory(fd);
    }

    Result<DirectoryNames> readDirectory(const Directory &folder) override
    {
        DirectoryNames names;
        Result<void> read = readDirectoryEntries(
            folder, [&](QByteArrayView name, EntryType type) { names.append(name, type); });
        if (!read)
            return Unexpected{read.error()};
        return names;
    }

    Result<void> readDirectoryEntries(const Directory &folder, const TakeEntry &take) override
    {
        // The stream takes its own descriptor, so the folder stays open for the caller.
        const int fd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return failedCall(errno, "read folder", QString());
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            const int error = errno;
            ::close(fd);
            return failedCall(error, "read folder", QString());
        }
        ::rewinddir(dir);
        int error = 0;
        for (;;) {
            errno = 0;
            const dirent *entry = ::readdir(dir);
            if (!entry) {
                error = errno;
                break;
            }
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            take(QByteArrayView(name, qsizetype(std::strlen(name))), entryType(entry->d_type));
        }
        ::closedir(dir);
        return outcome(error, "read folder", QString());
    }

    Result<QByteArray> readLinkAt(const Directory &folder, const QByteArray &name) override
    {
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length =
            ::readlinkat(folder.fd(), name.constData(), link.data(), size_t(link.size()));
        if (length < 0)
            return failedCall(errno, "readlink", name);
        link.truncate(length);
        return link;
    }

    Result<void> copyFileAt(const Directory &from, const QByteArray &fromName, const Directory &to,
                            const QByteArray &toName, const CopyProgress &progress = {},
                            PendingWrites *pending = nullptr) override
    {
        return outcome(copyFile(from, fromName, to, toName, progress, pending), "copy", fromName);
    }

    Result<int> copyFileAnonymouslyAt(const Directory &from, const QByteArray &fromName,
                                      const Directory &to, const CopyProgress &progress = {},
                                      PendingWrites *pending = nullptr) override
    {
        int fd = -1;
        if (const int error = copyFile(from, fromName, to, {}, progress, pending, &fd))
            return failedCall(error, "copy", fromName);
        return fd;
    }

    Result<void> nameFile(int fd, const QString &to) override
    {
        const QByteArray target = PathCodec::encode(to);
        // Linking the descriptor itself spares the look-up of its entry in /proc, a good
        // part of the naming's cost. Newer systems allow it to the file's opener; older
        // ones ask a privilege of it and answer ENOENT without: there the entry in /proc,
        // which any user may link, is taken, from then on for every file.
        if (!m_linkByDescriptorRefused.load(std::memory_order_relaxed)) {
            const int error = nameOpenFile(fd, target.constData(), OpenFileNaming::ByDescriptor);
            if (error == 0)
                return {};
            if (error != ENOENT)
                return failedCall(error, "link", to);
        }
        if (const int error = nameOpenFile(fd, target.constData(), OpenFileNaming::ThroughProc))
            return failedCall(error, "link", to);
        // The target's folder was there, so the refusal was the privilege's.
        m_linkByDescriptorRefused.store(true, std::memory_order_relaxed);
        return {};
    }

    Result<void> makeDirectoryAt(const Directory &folder, const QByteArray &name,
                                 mode_t mode) override
    {
        return outcome(result(::mkdirat(folder.fd(), name.constData(), mode)), "mkdir", name);
    }

    Result<void> makeSymbolicLinkAt(const QByteArray &target, const Directory &folder,
                                    const QByteArray &name) override
    {
        return outcome(result(::symlinkat(target.constData(), folder.fd(), name.constData())),
                       "symlink", name);
    }

    Result<void> makeFifoAt(const Directory &folder, const QByteArray &name, mode_t mode) override
    {
        return outcome(result(::mkfifoat(folder.fd(), name.constData(), mode)), "mkfifo", name);
    }

    Result<void> removeAt(const Directory &folder, const QByteArray &name, EntryKind kind) override
    {
        const int flags = kind == EntryKind::Folder ? AT_REMOVEDIR : 0;
        return outcome(result(::unlinkat(folder.fd(), name.constData(), flags)),
                       kind == EntryKind::Folder ? "rmdir" : "unlink", name);
    }

    Result<void> copyUserAttributes(const Directory &from, const Directory &to) override
    {
        copyAttributes(from.fd(), to.fd());
        return {};
    }

    Result<void> changeMode(const Directory &folder, mode_t mode) override
    {
        return outcome(result(::fchmod(folder.fd(), mode)), "chmod", QByteArray());
    }

private:
    // The new file `toName` in `to`, for owner access alone until it is whole, or for an
    // empty name a new file with no name in `to` (EOPNOTSUPP where the file system or the
    // system has none), which nobody else can open, with `mode` at once: the descriptor,
    // or -1 with errno set.
    static int createTarget(const Directory &to, const QByteArray &toName, mode_t mode)
    {
        if (!toName.isEmpty())
            return ::openat(to.fd(), toName.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const int fd = ::openat(to.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        // A system that predates files with no name takes the flag for "a folder".
        if (fd < 0 && errno == EISDIR)
            errno = EOPNOTSUPP;
        return fd;
    }

    // Copies into `toName`, or with an empty name into a new file with no name, whose
    // descriptor goes to `anonymous` (the caller closes it; with `pending` it is also
    // handed there, to be waited for and left open).
    std::atomic<bool> m_linkByDescriptorRefused = false;

    static int copyFile(const Directory &from, const QByteArray &fromName, const Directory &to,
                        const QByteArray &toName, const CopyProgress &progress,
                        PendingWrites *pending, int *anonymous = nullptr)
    {
        // O_NONBLOCK keeps a FIFO from blocking the open; fstat then refuses it.
        FileDescriptor in(::openat(from.fd(), fromName.constData(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (in.get() < 0)
            return errno;
        struct stat info
        {
        };
        if (::fstat(in.get(), &info) != 0)
            return errno;
        if (!S_ISREG(info.st_mode))
            return EINVAL;
        const mode_t mode = info.st_mode & 0777;
        FileDescriptor out(createTarget(to, toName, mode));
        if (out.get() < 0)
            return errno;
        int error = copyContents(in.get(), out.get(), progress, pending != nullptr, info.st_size);
        if (error == 0) {
            copyAttributes(in.get(), out.get());
            // Changing the mode costs a journal entry; looking costs little.
            const bool moded = toName.isEmpty() && hasMode(out.get(), mode);
            if (!moded && ::fchmod(out.get(), mode) != 0)
                error = errno;
            const struct timespec times[2] = {info.st_atim, info.st_mtim};
            (void)::futimens(out.get(), times);
        }
        if (error != 0) {
            // A file with no name goes with its descriptor.
            if (!toName.isEmpty())
                ::unlinkat(to.fd(), toName.constData(), 0);
            return error;
        }
        if (anonymous) {
            *anonymous = out.release();
            if (pending)
                pending->addFile(*anonymous, PendingWrites::Closing::Caller);
        } else if (pending) {
            pending->addFile(out.release());
        }
        return 0;
    }
};

} // namespace

Directory::~Directory()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Directory &Directory::operator=(Directory &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_metadataInOrder = std::exchange(other.m_metadataInOrder, {});
        m_fd = other.release();
    }
    return *this;
}

int Directory::release()
{
    return std::exchange(m_fd, -1);
}

bool Directory::writesMetadataInOrder() const
{
    if (!m_metadataInOrder) {
        struct statfs where = {};
        // A folder whose file system cannot be told is taken for one that needs each file
        // flushed whole.
        m_metadataInOrder =
            ::fstatfs(m_fd, &where) == 0 && Platform::writesMetadataInOrder(where.f_type);
    }
    return *m_metadataInOrder;
}

std::unique_ptr<QFile> openRegularQFile(FileSystem &fileSystem, const QString &path)
{
    const Result<int> opened = fileSystem.openRegularFile(path);
    if (!opened) {
        errno = opened.error().code;
        return nullptr;
    }
    const int fd = *opened;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // The file did not take the descriptor over.
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::unique_ptr<FileSystem> makeLocalFileSystem()
{
    return std::make_unique<LocalFileSystem>();
}

PathKind pathKindOnDisk(const QString &path)
{
    struct stat info
    {
    };
    if (path.isEmpty() || ::stat(PathCodec::encode(path).constData(), &info) != 0)
        return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}

} // namespace Platform
