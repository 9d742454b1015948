#pragma once

#include "core/operation_progress.h"
#include "platform/file_system.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace Core::FileTree {

// Whether something exists at the path, a dangling symbolic link included.
bool exists(Platform::FileSystem &fileSystem, const QString &path);
// Whether the entry itself (not a link's target) is a folder.
bool isFolder(Platform::FileSystem &fileSystem, const QString &path);
// Whether `path` is the folder `folder` or lies below it, judged on the real file
// system: both sides with their symbolic links resolved.
bool isSameOrInside(Platform::FileSystem &fileSystem, const QString &path, const QString &folder);

// One entry a copy made, with the source's status as it was read for the copy, and
// for a folder the entries copied from it.
struct CopiedEntry
{
    CopiedEntry() = default;
    CopiedEntry(QByteArray entryName, const Platform::EntryStatus &entryStatus)
        : name(std::move(entryName)), status(entryStatus)
    {
    }
    // Taken apart level by level: a tree thousands of folders deep would otherwise take
    // as many nested calls to destroy.
    ~CopiedEntry();
    CopiedEntry(CopiedEntry &&) noexcept = default;
    CopiedEntry &operator=(CopiedEntry &&) noexcept = default;
    CopiedEntry(const CopiedEntry &) = delete;
    CopiedEntry &operator=(const CopiedEntry &) = delete;

    QByteArray name;
    Platform::EntryStatus status;
    std::vector<CopiedEntry> children;
    // On the copy's own entry: the paths of the entries below it that were gone when
    // the walk came to them (removed after their folder was listed), in walk order.
    QStringList vanished;
};

// The bytes of the regular files a copy wrote.
qint64 bytesOf(const CopiedEntry &copied);

// Folders kept open for the items of one batch that share them: the folder of a paste's
// items is opened once for all of them rather than once an item, which costs about as
// much as copying a small file. Each item is still looked up by its name in the open
// folder when it is copied. One thread at a time.
class OpenFolders
{
public:
    explicit OpenFolders(Platform::FileSystem &fileSystem) : m_fileSystem(fileSystem) {}

    // The open folder at `path` (links on the way followed).
    Platform::Result<const Platform::Directory *> open(const QString &path);
    // Closes them all.
    void clear() { m_folders.clear(); }

private:
    static constexpr size_t maxKept = 16;

    Platform::FileSystem &m_fileSystem;
    std::map<QString, Platform::Directory> m_folders;
};

// Where a walk stopped: why (no errno value when it did not), and the path of the entry
// that failed.
struct WalkError
{
    Platform::Error error;
    QString path;

    explicit operator bool() const { return error.code != 0; }
};

struct CopyOutcome
{
    WalkError failure;
    bool createdTarget = false; // something was made at the target (to clean up on failure)
    CopiedEntry copied;         // the source as copied, when the copy succeeded
};

// Copies an entry with everything below it to `target`, which must not exist. Links
// are copied as links, FIFOs are made anew, devices and sockets fail the copy; every
// entry is created exclusively. The walk goes from open folder to open folder and
// never follows a link, whatever is renamed during it. A folder's entries are read
// before any is copied.
// With `progress`, the bytes copied are counted there, and a cancel stops the copy with
// ECANCELED (the caller removes what it made).
struct CopyPlaces
{
    // Where the files and folders the copy made are handed, to be waited for until they
    // are on the disk.
    Platform::PendingWrites *pending = nullptr;
    // Where the source's folder and the target's folder are taken from.
    OpenFolders *sourceFolders = nullptr;
    OpenFolders *targetFolders = nullptr;
    // The source's own status, when the caller has just read it: it is not read again.
    // The copy still checks it against what it opens (the kind of a file on the open
    // file, a folder's identity), so an entry swapped in between is refused, not copied.
    const Platform::EntryStatus *sourceStatus = nullptr;
};
CopyOutcome copyTree(Platform::FileSystem &fileSystem, const QString &source, const QString &target,
                     OperationProgress *progress = nullptr, const CopyPlaces &places = {});

struct UnnamedCopy
{
    WalkError failure;
    CopiedEntry copied; // the source as copied, when the copy succeeded
    int fd = -1;        // the copy, open and with no name yet, for the caller to close
};
// Copies the regular file `source`, whose status `places.sourceStatus` holds, into a new
// file with no name in `folder`, taken from `places.targetFolders` (both required; see
// FileSystem::copyFileAnonymouslyAt): a failure of EOPNOTSUPP means the folder's file
// system makes no such files.
UnnamedCopy copyFileUnnamed(Platform::FileSystem &fileSystem, const QString &source,
                            const QString &folder, OperationProgress *progress,
                            const CopyPlaces &places);

// The bytes of the regular files in an entry and below it, links not followed; what
// cannot be read counts nothing. With `folders`, the entry's folder is taken from there;
// with `status`, the entry's own status goes there (none when it could not be read).
qint64 treeSize(Platform::FileSystem &fileSystem, const QString &path,
                OpenFolders *folders = nullptr,
                std::optional<Platform::EntryStatus> *status = nullptr);

// Removes an entry with everything below it, never following links and never leaving
// the file system the entry is on: what is mounted below stays and counts as a
// failure (EXDEV). Goes on past failures and returns the first.
WalkError removeTree(Platform::FileSystem &fileSystem, const QString &path);

// Waits until the folder's entries, new names among them, are on the disk: 0 or the errno
// value.
int syncFolder(Platform::FileSystem &fileSystem, const QString &path);

// Removes from the source of a copy only what was copied and has not changed since:
// a file written to or added during the copy stays, with the folders that hold it.
// Returns the first entry left behind (EBUSY for a changed one, ENOTEMPTY for a folder
// that keeps new entries).
WalkError removeCopied(Platform::FileSystem &fileSystem, const QString &path,
                       const CopiedEntry &copied);

} // namespace Core::FileTree
