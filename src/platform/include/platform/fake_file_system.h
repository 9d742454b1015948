#pragma once

#include "platform/file_system.h"

#include <QHash>
#include <QMutex>

#include <functional>
#include <optional>

namespace Platform {

enum class FileSystemCall
{
    Status,
    RealPath,
    Rename,
    MakeDirectory,
    OpenDirectory,
    ReadDirectory,
    ReadLink,
    CopyFile,
    CopyData, // each piece of a file's contents a copy writes, after it is written
    MakeSymbolicLink,
    MakeFifo,
    Remove,
    CopyAttributes,
    ChangeMode,
    OpenFile,
    ReadFile, // a small file read whole, on its path; or a read of an open file, on its path
    FreeSpace,
    NameFile,   // a file with no name given one, on the name it gets
    CreateFile, // a new file made for writing
    // A file's flush (its data and size put on the disk), on the file's path; a file with
    // no name is named by the folder it is in. A failure asked for a folder's path holds for
    // every file below it.
    SyncFile,
    SyncFolder // a folder's flush, on its path; as SyncFile, for every folder below too
};

// Passes every call to the machine's file system, except where a test asked a call to
// fail or to run a hook first (for example to create an entry between the free-name
// search and the rename, or to add a file to a folder while it is being copied).
// Calls are named by the path they act on: for calls inside an open folder, the
// folder's path and the entry's name.
class FakeFileSystem final : public FileSystem
{
public:
    FakeFileSystem();
    ~FakeFileSystem() override;

    // Calls of this kind on `path` fail with `error`.
    void failCall(FileSystemCall call, const QString &path, int error);
    // The entry at `path` and everything below it report lying on another device, as a
    // volume mounted there would.
    void setDevice(const QString &path, dev_t device) { m_devices.insert(path, device); }
    // Every rename into another folder fails with this errno (0 passes them through):
    // EXDEV makes each folder a file system of its own. Renames within a folder, such as
    // a new item getting its name, pass.
    void setRenameBetweenFoldersError(int error) { m_renameError = error; }
    // Runs before each call, with the path it acts on.
    void setBeforeCall(std::function<void(FileSystemCall, const QString &)> hook)
    {
        m_beforeCall = std::move(hook);
    }
    // Runs after each successful folder read; may reorder or change the names.
    void setAfterReadDirectory(std::function<void(DirectoryNames &)> hook)
    {
        m_afterReadDirectory = std::move(hook);
    }
    // Runs before each rename, with its arguments.
    void setBeforeRename(std::function<void(const QString &, const QString &)> hook)
    {
        m_beforeRename = std::move(hook);
    }

    // Whether the file systems make files with no name (as the usual ones for Linux do);
    // without them, such a copy fails with EOPNOTSUPP, as on a memory stick's FAT.
    void setAnonymousFiles(bool made) { m_anonymousFiles = made; }
    // Every file system reports this much free space (none asks the real one).
    void setFreeSpace(std::optional<qint64> bytes) { m_freeSpace = bytes; }

    int renameCount() const { return m_renameCount; }

    Result<EntryStatus> status(const QString &path, Links links) override;
    Result<QString> realPath(const QString &path) override;
    Result<void> renameNoReplace(const QString &from, const QString &to) override;
    Result<void> makeDirectory(const QString &path, mode_t mode) override;
    Result<Directory> openDirectory(const QString &path) override;
    Result<int> openRegularFile(const QString &path) override;
    Result<QByteArray> readSmallFile(const QString &path, qint64 limit) override;
    Result<qint64> freeSpace(const QString &path) override;
    Result<EntryStatus> statusAt(const Directory &folder, const QByteArray &name,
                                 Links links) override;
    Result<Directory> openDirectoryAt(const Directory &folder, const QByteArray &name) override;
    Result<int> openRegularFileAt(const Directory &folder, const QByteArray &name) override;
    Result<DirectoryNames> readDirectory(const Directory &folder) override;
    Result<QByteArray> readLinkAt(const Directory &folder, const QByteArray &name) override;
    Result<void> copyFileAt(const Directory &from, const QByteArray &fromName, const Directory &to,
                            const QByteArray &toName, const CopyProgress &progress = {},
                            PendingWrites *pending = nullptr) override;
    Result<int> copyFileAnonymouslyAt(const Directory &from, const QByteArray &fromName,
                                      const Directory &to, const CopyProgress &progress = {},
                                      PendingWrites *pending = nullptr) override;
    Result<void> nameFile(int fd, const QString &to) override;
    Result<void> makeDirectoryAt(const Directory &folder, const QByteArray &name,
                                 mode_t mode) override;
    Result<void> makeSymbolicLinkAt(const QByteArray &target, const Directory &folder,
                                    const QByteArray &name) override;
    Result<void> makeFifoAt(const Directory &folder, const QByteArray &name, mode_t mode) override;
    Result<void> removeAt(const Directory &folder, const QByteArray &name, EntryKind kind) override;
    Result<void> copyUserAttributes(const Directory &from, const Directory &to) override;
    Result<void> changeMode(const Directory &folder, mode_t mode) override;
    Result<int> createNewFile(const QString &path, mode_t mode) override;
    Result<void> syncFile(int fd) override;
    Result<qint64> readSome(int fd, void *into, qint64 size) override;
    Result<qint64> readFull(int fd, void *into, qint64 capacity) override;
    PendingWrites::Calls pendingWriteCalls() override;

private:
    // The failure asked for the flush of the open file or folder `fd`, or 0.
    int interceptSync(int fd);
    // The path of an entry of an open folder (the folder's own for an empty name).
    QString pathOf(const Directory &folder, const QByteArray &name) const;
    void remember(const Directory &directory, const QString &path);
    // Runs the hook and answers the injected failure for this call, or 0.
    int intercept(FileSystemCall call, const QString &path);
    // The failure a test asked for, worded as the machine's file system words its own.
    static Unexpected injected(const char *call, const QString &path, int error);
    Result<EntryStatus> withDevice(const QString &path, Result<EntryStatus> status) const;

    std::unique_ptr<FileSystem> m_real;
    QHash<QPair<int, QString>, int> m_failures;
    QHash<int, QString> m_directories;
    QHash<QString, dev_t> m_devices;
    mutable QMutex m_mutex;
    int m_renameError = 0;
    int m_renameCount = 0;
    bool m_anonymousFiles = true;
    std::optional<qint64> m_freeSpace;
    std::function<void(FileSystemCall, const QString &)> m_beforeCall;
    std::function<void(const QString &, const QString &)> m_beforeRename;
    std::function<void(DirectoryNames &)> m_afterReadDirectory;
};

} // namespace Platform
