/*
 * Test file system that forwards to the local file system after first asking intercept whether a
 * test registered an errno for that kind of call and that path with failCall. A registered error
 * becomes a failure naming the call and path. Calls that take an open directory get a path from
 * the folder paths remembered when it was opened; calls that take a descriptor read it from
 * /proc/self/fd. Hooks before calls, before renames and after directory reads let a test act
 * mid-operation, while set devices, free space and the anonymous-file switch change what the real
 * system would answer.
 */
#include "platform/fake_file_system.h"

#include "platform/path_codec.h"

#include <QMutexLocker>

#include <array>
#include <climits>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

// m_real is the local file system that does every operation not failed by a registered error.
FakeFileSystem::FakeFileSystem() : m_real(makeLocalFileSystem()) {}

FakeFileSystem::~FakeFileSystem() = default;

// The failure matches only this call kind and this exact path string, except that sync failures
// also reach everything below a folder. An error of 0 registers nothing, because intercept treats
// 0 as no failure.
void FakeFileSystem::failCall(FileSystemCall call, const QString &path, int error)
{
    m_failures.insert({int(call), path}, error);
}

// Runs under the mutex that guards the descriptor table. An empty name gives the folder's own
// path; otherwise the name's bytes are decoded and joined, so folder "/tmp/x" and name "a" give
// "/tmp/x/a". A descriptor never remembered gives an empty base, so the result would be "/a".
QString FakeFileSystem::pathOf(const Directory &folder, const QByteArray &name) const
{
    QMutexLocker lock(&m_mutex);
    const QString base = m_directories.value(folder.fd());
    return name.isEmpty() ? base : base + QLatin1Char('/') + PathCodec::decode(name);
}

// Keyed by descriptor number, so a number reused by a later open replaces the older path.
void FakeFileSystem::remember(const Directory &directory, const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_directories.insert(directory.fd(), path);
}

// The before-call hook runs on every intercepted call, including ones about to fail; the result is
// 0 when no failure is registered.
int FakeFileSystem::intercept(FileSystemCall call, const QString &path)
{
    if (m_beforeCall)
        m_beforeCall(call, path);
    return m_failures.value({int(call), path}, 0);
}

// The message is the call name, a space and the path, as in "stat /tmp/x".
Unexpected FakeFileSystem::injected(const char *call, const QString &path, int error)
{
    return failFromErrno(QLatin1String(call) + QLatin1Char(' ') + path, error);
}

// Failed results pass through, and so does every result when no devices are set.
Result<EntryStatus> FakeFileSystem::withDevice(const QString &path,
                                               Result<EntryStatus> status) const
{
    if (!status || m_devices.isEmpty())
        return status;
    // The nearest mount point at or above the entry decides its device.
    for (QString at = path; !at.isEmpty(); at.truncate(at.lastIndexOf(QLatin1Char('/')))) {
        // Tries the path itself and then each shorter prefix: "/mnt/u/a" checks "/mnt/u/a",
        // "/mnt/u" and "/mnt", and the first match sets the device.
        if (const auto found = m_devices.constFind(at); found != m_devices.cend()) {
            status->device = *found;
            break;
        }
    }
    return status;
}

Result<EntryStatus> FakeFileSystem::status(const QString &path, Links links)
{
    if (const int error = intercept(FileSystemCall::Status, path))
        return injected("stat", path, error);
    return withDevice(path, m_real->status(path, links));
}

// A failure here is named "realpath" alone, without the path.
Result<QString> FakeFileSystem::realPath(const QString &path)
{
    if (const int error = intercept(FileSystemCall::RealPath, path))
        return failFromErrno(QStringLiteral("realpath"), error);
    return m_real->realPath(path);
}

// The rename count and the rename hook run before any failure check, so failed renames are counted
// too.
Result<void> FakeFileSystem::renameNoReplace(const QString &from, const QString &to)
{
    ++m_renameCount;
    if (m_beforeRename)
        m_beforeRename(from, to);
    if (const int error = intercept(FileSystemCall::Rename, from))
        return injected("rename", from, error);
    const auto folderOf = [](const QString &path) { return path.left(path.lastIndexOf(u'/')); };
    // m_renameError applies only between different parent folders: "/a/x" to "/b/x" fails, while
    // "/a/x" to "/a/y" reaches the real rename. Registered failures match the source path only.
    if (m_renameError != 0 && folderOf(from) != folderOf(to))
        return injected("rename", from, m_renameError);
    return m_real->renameNoReplace(from, to);
}

Result<void> FakeFileSystem::makeDirectory(const QString &path, mode_t mode)
{
    if (const int error = intercept(FileSystemCall::MakeDirectory, path))
        return injected("mkdir", path, error);
    return m_real->makeDirectory(path, mode);
}

// A directory that opens is remembered by descriptor, so later calls relative to it can build
// paths for matching.
Result<Directory> FakeFileSystem::openDirectory(const QString &path)
{
    if (const int error = intercept(FileSystemCall::OpenDirectory, path))
        return injected("open", path, error);
    Result<Directory> directory = m_real->openDirectory(path);
    if (directory)
        remember(*directory, path);
    return directory;
}

Result<int> FakeFileSystem::openRegularFile(const QString &path)
{
    if (const int error = intercept(FileSystemCall::OpenFile, path))
        return injected("open", path, error);
    return m_real->openRegularFile(path);
}

Result<QByteArray> FakeFileSystem::readSmallFile(const QString &path, qint64 limit)
{
    if (const int error = intercept(FileSystemCall::ReadFile, path))
        return injected("read", path, error);
    return m_real->readSmallFile(path, limit);
}

Result<qint64> FakeFileSystem::freeSpace(const QString &path)
{
    if (const int error = intercept(FileSystemCall::FreeSpace, path))
        return failFromErrno(QStringLiteral("statvfs"), error);
    // A set free-space value answers for any path that has no registered failure.
    if (!m_freeSpace)
        return m_real->freeSpace(path);
    return *m_freeSpace;
}

Result<EntryStatus> FakeFileSystem::statusAt(const Directory &folder, const QByteArray &name,
                                             Links links)
{
    const QString path = pathOf(folder, name);
    if (const int error = intercept(FileSystemCall::Status, path))
        return injected("stat", path, error);
    // The device lookup uses the path built from the folder and name.
    return withDevice(path, m_real->statusAt(folder, name, links));
}

Result<Directory> FakeFileSystem::openDirectoryAt(const Directory &folder, const QByteArray &name)
{
    const QString path = pathOf(folder, name);
    if (const int error = intercept(FileSystemCall::OpenDirectory, path))
        return injected("open", path, error);
    Result<Directory> directory = m_real->openDirectoryAt(folder, name);
    if (directory)
        remember(*directory, path);
    return directory;
}

Result<int> FakeFileSystem::openRegularFileAt(const Directory &folder, const QByteArray &name)
{
    const QString path = pathOf(folder, name);
    if (const int error = intercept(FileSystemCall::OpenFile, path))
        return injected("open", path, error);
    return m_real->openRegularFileAt(folder, name);
}

Result<DirectoryNames> FakeFileSystem::readDirectory(const Directory &folder)
{
    const QString path = pathOf(folder, {});
    if (const int error = intercept(FileSystemCall::ReadDirectory, path))
        return injected("read folder", path, error);
    Result<DirectoryNames> names = m_real->readDirectory(folder);
    // The after-read hook may change the names, and runs only when the real read worked.
    if (names && m_afterReadDirectory)
        m_afterReadDirectory(*names);
    return names;
}

Result<QByteArray> FakeFileSystem::readLinkAt(const Directory &folder, const QByteArray &name)
{
    const QString path = pathOf(folder, name);
    if (const int error = intercept(FileSystemCall::ReadLink, path))
        return injected("readlink", path, error);
    return m_real->readLinkAt(folder, name);
}

Result<void> FakeFileSystem::copyFileAt(const Directory &from, const QByteArray &fromName,
                                        const Directory &to, const QByteArray &toName,
                                        const CopyProgress &progress, PendingWrites *pending)
{
    const QString source = pathOf(from, fromName);
    if (const int error = intercept(FileSystemCall::CopyFile, source))
        return injected("copy", source, error);
    // Each piece written is a call of its own, so that a test can act, or make the copy
    // fail, half-way through a file.
    int failedPiece = 0;
    // Each progress callback is a CopyData check on the source path. On a registered failure it
    // returns false without calling the caller's progress; an empty caller progress counts as
    // carrying on.
    const CopyProgress piece = [&](qint64 bytes) {
        failedPiece = intercept(FileSystemCall::CopyData, source);
        return failedPiece == 0 && (!progress || progress(bytes));
    };
    Result<void> copied = m_real->copyFileAt(from, fromName, to, toName, piece, pending);
    // When the last piece check failed, the injected error is returned in place of the real copy's
    // own result.
    if (failedPiece != 0)
        return injected("copy", source, failedPiece);
    return copied;
}

Result<int> FakeFileSystem::copyFileAnonymouslyAt(const Directory &from, const QByteArray &fromName,
                                                  const Directory &to, const CopyProgress &progress,
                                                  PendingWrites *pending)
{
    const QString source = pathOf(from, fromName);
    if (const int error = intercept(FileSystemCall::CopyFile, source))
        return injected("copy", source, error);
    // Anonymous copies fail with EOPNOTSUPP unless a test enables them, checked after any
    // registered failure.
    if (!m_anonymousFiles)
        return injected("copy", source, EOPNOTSUPP);
    int failedPiece = 0;
    const CopyProgress piece = [&](qint64 bytes) {
        failedPiece = intercept(FileSystemCall::CopyData, source);
        return failedPiece == 0 && (!progress || progress(bytes));
    };
    Result<int> copied = m_real->copyFileAnonymouslyAt(from, fromName, to, piece, pending);
    if (failedPiece != 0)
        return injected("copy", source, failedPiece);
    return copied;
}

Result<void> FakeFileSystem::nameFile(int fd, const QString &to)
{
    // The failure is keyed by the destination name, since the descriptor has no path yet.
    if (const int error = intercept(FileSystemCall::NameFile, to))
        return injected("link", to, error);
    return m_real->nameFile(fd, to);
}

Result<void> FakeFileSystem::makeDirectoryAt(const Directory &folder, const QByteArray &name,
                                             mode_t mode)
{
    const QString path = pathOf(folder, name);
    if (const int error = intercept(FileSystemCall::MakeDirectory, path))
        return injected("mkdir", path, error);
    return m_real->makeDirectoryAt(folder, name, mode);
}

Result<void> FakeFileSystem::makeSymbolicLinkAt(const QByteArray &target, const Directory &folder,
                                                const QByteArray &name)
{
    const QString path = pathOf(folder, name);
    if (const int error = intercept(FileSystemCall::MakeSymbolicLink, path))
        return injected("symlink", path, error);
    return m_real->makeSymbolicLinkAt(target, folder, name);
}

Result<void> FakeFileSystem::makeFifoAt(const Directory &folder, const QByteArray &name,
                                        mode_t mode)
{
    const QString path = pathOf(folder, name);
    if (const int error = intercept(FileSystemCall::MakeFifo, path))
        return injected("mkfifo", path, error);
    return m_real->makeFifoAt(folder, name, mode);
}

Result<void> FakeFileSystem::removeAt(const Directory &folder, const QByteArray &name,
                                      EntryKind kind)
{
    const QString path = pathOf(folder, name);
    // The call named in the message follows the entry kind: "rmdir" for folders, "unlink"
    // otherwise.
    if (const int error = intercept(FileSystemCall::Remove, path))
        return injected(kind == EntryKind::Folder ? "rmdir" : "unlink", path, error);
    return m_real->removeAt(folder, name, kind);
}

Result<void> FakeFileSystem::copyUserAttributes(const Directory &from, const Directory &to)
{
    const QString path = pathOf(from, {});
    if (const int error = intercept(FileSystemCall::CopyAttributes, path))
        return injected("copy attributes of", path, error);
    return m_real->copyUserAttributes(from, to);
}

Result<void> FakeFileSystem::changeMode(const Directory &folder, mode_t mode)
{
    const QString path = pathOf(folder, {});
    if (const int error = intercept(FileSystemCall::ChangeMode, path))
        return injected("chmod", path, error);
    return m_real->changeMode(folder, mode);
}

namespace {

// The path the system gives an open descriptor; a file with no name, which it shows as
// "FOLDER/#NUMBER (deleted)", is named by its folder.
QString pathOfDescriptor(int fd)
{
    // 32 bytes hold "/proc/self/fd/" plus any int. readlink adds no terminator, so only the
    // returned length is used. A failed read gives an empty path.
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::array<char, PATH_MAX> read{};
    const ssize_t length = ::readlink(link, read.data(), read.size());
    if (length < 0)
        return {};
    QByteArray target(read.data(), length);
    // "/tmp/x/#1234 (deleted)" becomes "/tmp/x", whereas "/tmp/x/a.txt (deleted)" keeps its
    // suffix, because its last part does not start with '#'.
    if (target.endsWith(" (deleted)") && target.mid(target.lastIndexOf('/') + 1).startsWith('#'))
        target.truncate(target.lastIndexOf('/'));
    return PathCodec::decode(target);
}

} // namespace

Result<int> FakeFileSystem::createNewFile(const QString &path, mode_t mode)
{
    if (const int error = intercept(FileSystemCall::CreateFile, path))
        return injected("create", path, error);
    return m_real->createNewFile(path, mode);
}

int FakeFileSystem::interceptSync(int fd)
{
    struct stat st;
    // If fstat fails, the descriptor is treated as a file.
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    const FileSystemCall call = folder ? FileSystemCall::SyncFolder : FileSystemCall::SyncFile;
    const QString path = pathOfDescriptor(fd);
    if (const int error = intercept(call, path))
        return error;
    // A failure asked for a folder holds for everything below it as well.
    for (QString at = path; at.lastIndexOf(QLatin1Char('/')) > 0;) {
        // Ancestors are read straight from the failure table, so the hook runs once for the exact
        // path. The walk stops at the first-level folder: "/a/b/c" checks "/a/b" and then "/a".
        at.truncate(at.lastIndexOf(QLatin1Char('/')));
        if (const int error = m_failures.value({int(call), at}, 0))
            return error;
    }
    return 0;
}

Result<void> FakeFileSystem::syncFile(int fd)
{
    // The descriptor's path is resolved again only to name the failure.
    if (const int error = interceptSync(fd))
        return injected("fsync", pathOfDescriptor(fd), error);
    return m_real->syncFile(fd);
}

Result<qint64> FakeFileSystem::readSome(int fd, void *into, qint64 size)
{
    // Reads by descriptor share the ReadFile kind with readSmallFile, keyed by the descriptor's
    // current path.
    const QString path = pathOfDescriptor(fd);
    if (const int error = intercept(FileSystemCall::ReadFile, path))
        return injected("read", path, error);
    return m_real->readSome(fd, into, size);
}

Result<qint64> FakeFileSystem::readFull(int fd, void *into, qint64 capacity)
{
    const QString path = pathOfDescriptor(fd);
    if (const int error = intercept(FileSystemCall::ReadFile, path))
        return injected("read", path, error);
    return m_real->readFull(fd, into, capacity);
}

PendingWrites::Calls FakeFileSystem::pendingWriteCalls()
{
    PendingWrites::Calls calls = m_real->pendingWriteCalls();
    // Wraps a flush so that a registered sync failure is returned as its errno and the real flush
    // is skipped. The wrapper captures this, so the calls must not outlive the fake.
    const auto flushing = [this](std::function<int(int)> flush) {
        return [this, flush = std::move(flush)](int fd) {
            const int error = interceptSync(fd);
            return error ? error : flush(fd);
        };
    };
    // Only the waiting and folder-sync calls are wrapped; any other calls come from the real
    // system unchanged.
    calls.waitWritten = flushing(std::move(calls.waitWritten));
    calls.syncFolder = flushing(std::move(calls.syncFolder));
    return calls;
}

} // namespace Platform
