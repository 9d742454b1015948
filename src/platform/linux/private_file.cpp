/*
 * Keeps files private to the current user: folders are made or tightened to 0700, and files are
 * written through a 0600 temporary that is renamed into place. Record files are held through an
 * exclusive flock. HeldRecordFile adds its path to a process-wide set when it is built and removes
 * it when it is destroyed, so takeOver skips records this process already holds without opening
 * them. create publishes a locked temporary under a name that must be new, while takeOver claims
 * an existing record only if it can lock it and the file is still the one under that name.
 */
#include "platform/private_file.h"

#include "whole_transfer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Accepts only a real directory owned by the effective user; lstat makes a symlink fail with
// ENOTDIR. Group and other bits are removed with chmod. Returns 0 or an errno value.
int checkFolder(const QByteArray &path)
{
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != ::geteuid())
        return EPERM;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return errno;
    return 0;
}

// Renames without replacing: the record's name is its own, and a taken one is an error.
int renameNew(const QByteArray &from, const QByteArray &to)
{
    // RENAME_NOREPLACE makes the rename fail with EEXIST rather than overwrite a record of the
    // same name.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS mean the flag or the call is not supported; any other error, such as
    // EEXIST, ends the attempt.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a link fails on a taken name.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// A new empty file with mode 0600 whatever the umask, locked.
int makeLockedTemporary(QByteArray &temporary, int &fd)
{
    // mkostemp fills in the trailing XXXXXX in place, so temporary holds the real name afterwards
    // for the rename.
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st
    {
    };
    // Cleared so that a failed mode check, which sets no errno, can be told apart and reported as
    // EIO.
    errno = 0;
    // The lock is taken before the file is published, so no takeOver can lock it in the moment
    // between the rename and the handle's construction.
    const bool made = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fchmod(fd, 0600) == 0 &&
                      ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == 0600;
    if (made)
        return 0;
    const int error = errno != 0 ? errno : EIO;
    ::unlink(temporary.constData());
    ::close(fd);
    fd = -1;
    return error;
}

// The records this process holds, which no handle of it can take over: known without
// opening them, so that a sweep beside many partials in flight costs nothing for them.
struct HeldHere
{
    QMutex mutex;
    // Encoded full paths of the HeldRecordFile objects that exist now, guarded by mutex.
    QSet<QByteArray> paths;
};

HeldHere &heldHere()
{
    // A function-local static, built on first use with thread-safe initialisation.
    static HeldHere held;
    return held;
}

// The failure of the errno value, with the system's text for it.
Unexpected errnoFailure(int error)
{
    return fail(QString::fromLocal8Bit(std::strerror(error)), error);
}

Result<void> resultOfErrno(int error)
{
    if (error == 0)
        return {};
    return errnoFailure(error);
}

bool isHeldHere(const QByteArray &path)
{
    HeldHere &held = heldHere();
    QMutexLocker lock(&held.mutex);
    return held.paths.contains(path);
}

// Makes the folder and each missing folder above it with mode 0700, as the base
// directory standard asks of folders made to hold a file (a permissive umask, even 000,
// leaves them private); folders that exist keep their mode.
int makeFolderChain(const QByteArray &path)
{
    // EEXIST counts as success whatever the mode of the existing folder; only ENOENT, a missing
    // parent, leads to the recursion.
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return 0;
    if (errno != ENOENT)
        return errno;
    const qsizetype slash = path.lastIndexOf('/');
    // With an absolute path, "/a/b/c" recurses to "/a/b", then "/a"; a slash at index 0 or none
    // means there is no parent left to make.
    if (slash <= 0)
        return ENOENT;
    if (const int error = makeFolderChain(path.left(slash)))
        return error;
    // Tried again once the parents exist; EEXIST still counts, so a folder made in the meantime by
    // another process is accepted.
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

QByteArray nativeFolderPath(const QString &path)
{
    // Made absolute and cleaned, so relative names and ".." segments are resolved before the chain
    // is walked upward.
    return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

int makePrivateFolder(const QString &path)
{
    const QByteArray native = nativeFolderPath(path);
    if (const int error = makeFolderChain(native))
        return error;
    // Only the final folder is checked and tightened; parents that already existed keep their
    // mode.
    return checkFolder(native);
}

int writeFilePrivately(const QString &folder, const QString &name, const QByteArray &data,
                       Durability durability)
{
    const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + name);
    // The temporary is a hidden sibling in the same folder, so the rename stays within one file
    // system and replaces the target atomically.
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.") + name) + ".XXXXXX";
    // mkostemp creates the file with mode 0600 whatever the umask.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st
    {
    };
    errno = 0;
    // Each step runs only if the one before it succeeded; Unsynced skips the fsync.
    const bool written = ::fchmod(fd, 0600) == 0 && ::fstat(fd, &st) == 0 &&
                         (st.st_mode & 07777) == 0600 && writeAll(fd, data) &&
                         (durability == Durability::Unsynced || ::fsync(fd) == 0);
    // A mode other than 0600 sets no errno of its own.
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    // A failed close also counts as a failure, but an earlier error takes precedence.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return error;
    }
    // Unlike renameNew, this rename replaces an existing target.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        return renameError;
    }
    return 0;
}

} // namespace

Result<void> makeMissingFolders(const QString &path)
{
    return resultOfErrno(makeFolderChain(nativeFolderPath(path)));
}

Result<void> ensurePrivateFolder(const QString &path)
{
    return resultOfErrno(makePrivateFolder(path));
}

Result<void> writePrivateFile(const QString &folder, const QString &name, const QByteArray &data,
                              Durability durability)
{
    return resultOfErrno(writeFilePrivately(folder, name, data, durability));
}

bool isReadableByOthers(const QString &path)
{
    struct stat st
    {
    };
    // A failed lstat counts as not readable; a symlink is judged by its own mode bits, and only
    // the group and other bits count.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 077) != 0;
}

Result<std::unique_ptr<HeldRecordFile>> HeldRecordFile::create(const QString &folder,
                                                               const QString &name)
{
    const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + name);
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.") + name) + ".XXXXXX";
    int fd = -1;
    // On failure makeLockedTemporary has already removed and closed the file and set fd to -1.
    if (const int error = makeLockedTemporary(temporary, fd))
        return errnoFailure(error);
    // renameNew leaves the temporary in place on every failure path, so it is removed and closed
    // here.
    if (const int error = renameNew(temporary, target)) {
        ::unlink(temporary.constData());
        ::close(fd);
        return errnoFailure(error);
    }
    // A new record's time is the current clock; takeOver uses the file's modification time
    // instead.
    return std::unique_ptr<HeldRecordFile>(
        new HeldRecordFile(fd, target, QDateTime::currentSecsSinceEpoch()));
}

std::unique_ptr<HeldRecordFile> HeldRecordFile::takeOver(const QString &folder, const QString &name)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    // Checked before open, so a record this process already holds costs no system call.
    if (isHeldHere(path))
        return nullptr;
    // O_NOFOLLOW refuses a symlink at the name, and O_NONBLOCK stops the open from blocking on a
    // FIFO placed there.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat opened
    {
    };
    struct stat named
    {
    };
    // Still the file under the name once locked: a writer that finished removed it
    // before letting go.
    const bool ours = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                      opened.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                      ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 &&
                      ::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
                      named.st_ino == opened.st_ino;
    // The record is claimed only if it is a regular file of this user, it can be locked without
    // waiting, it is still linked after the lock, and the name still resolves to the same device
    // and inode; anything else closes the descriptor and yields null.
    if (!ours) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<HeldRecordFile>(
        new HeldRecordFile(fd, path, qint64(opened.st_mtim.tv_sec)));
}

// The path is registered so takeOver in this process skips it; the destructor removes it before
// closing, while the lock is still held.
HeldRecordFile::HeldRecordFile(int fd, QByteArray path, qint64 madeAt)
    : m_fd(fd), m_path(std::move(path)), m_madeAt(madeAt)
{
    HeldHere &held = heldHere();
    QMutexLocker lock(&held.mutex);
    held.paths.insert(m_path);
}

HeldRecordFile::~HeldRecordFile()
{
    {
        HeldHere &held = heldHere();
        QMutexLocker lock(&held.mutex);
        held.paths.remove(m_path);
    }
    ::close(m_fd);
}

Result<void> HeldRecordFile::remove()
{
    // Only the name goes; the descriptor, the lock and the registered path stay until destruction.
    return resultOfErrno(::unlink(m_path.constData()) == 0 ? 0 : errno);
}

std::unique_ptr<PrivateRecordFile> PrivateRecordFile::open(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st
    {
    };
    // A file that already exists is accepted only if it is regular and owned by the effective
    // user; any group or other bits are then removed.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    ((st.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0);
    if (!ok) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PrivateRecordFile>(new PrivateRecordFile(fd));
}

PrivateRecordFile::~PrivateRecordFile()
{
    ::close(m_fd);
}

qint64 PrivateRecordFile::size() const
{
    struct stat st
    {
    };
    // -1 when fstat fails.
    return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

bool PrivateRecordFile::readAt(qint64 offset, void *data, qint64 size) const
{
    // pread and pwrite leave the descriptor's file offset unchanged, so reads and writes at
    // different offsets do not disturb each other.
    return transferAll(m_fd, static_cast<char *>(data), size, offset, ::pread);
}

bool PrivateRecordFile::writeAt(qint64 offset, const void *data, qint64 size)
{
    return transferAll(m_fd, static_cast<const char *>(data), size, offset, ::pwrite);
}

bool PrivateRecordFile::resize(qint64 size)
{
    // Negative sizes are refused before ftruncate; growing the file fills the new part with zeros.
    return size >= 0 && ::ftruncate(m_fd, off_t(size)) == 0;
}

} // namespace Platform
