#pragma once

#include "platform/native_file.h"
#include "platform/result.h"

#include <QFile>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace Platform {

// What the file system tells about one entry. Times are nanoseconds since the epoch.
struct EntryStatus
{
    mode_t mode = 0;
    uid_t owner = 0;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    std::optional<qint64> created; // where the file system keeps a birth time

    bool isDirectory() const { return S_ISDIR(mode); }
    bool isRegularFile() const { return S_ISREG(mode); }
    bool isSymbolicLink() const { return S_ISLNK(mode); }
    bool isFifo() const { return S_ISFIFO(mode); }
    // The same entry on the same file system (it may have changed).
    bool isSameEntry(const EntryStatus &other) const
    {
        return device == other.device && inode == other.inode &&
               (mode & S_IFMT) == (other.mode & S_IFMT);
    }
    // The same entry, neither written nor changed in any other way since.
    bool isUnchangedSince(const EntryStatus &earlier) const
    {
        return isSameEntry(earlier) && mode == earlier.mode && size == earlier.size &&
               modified == earlier.modified && changed == earlier.changed;
    }
};

enum class Links
{
    Follow,
    DontFollow
};

enum class EntryKind
{
    File, // anything but a folder: files, links, FIFOs, sockets, devices
    Folder
};

// An entry's type as the folder read tells it, without asking for its status. Some
// file systems do not tell: Unknown.
enum class EntryType : quint8
{
    Unknown,
    Folder,
    File, // a regular file
    Link, // a symbolic link, whatever it points to
    Other // FIFOs, sockets, devices
};

// The names of a folder's entries, end to end in one buffer: a folder of a hundred
// thousand entries is read without a hundred thousand allocations. Walking the list or
// at() gives copies; shared() gives a name without copying it, for readers of many
// names that keep none.
class DirectoryNames
{
public:
    DirectoryNames() = default;
    // Copies of `names`, in their order.
    explicit DirectoryNames(const QList<QByteArray> &names);

    qsizetype size() const { return qsizetype(m_spans.size()); }
    bool isEmpty() const { return m_spans.empty(); }
    QByteArray at(qsizetype i) const
    {
        const Span &span = m_spans[size_t(i)];
        return QByteArray(m_bytes.constData() + span.start, qsizetype(span.length));
    }
    // The type of the entry at `i`, as the folder read gave it.
    EntryType type(qsizetype i) const { return m_spans[size_t(i)].type; }
    // The name at `i` inside the list's buffer, NUL-terminated: good only while the list
    // lives unchanged, and to be copied by whatever keeps it.
    QByteArray shared(qsizetype i) const
    {
        const Span &span = m_spans[size_t(i)];
        return QByteArray::fromRawData(m_bytes.constData() + span.start, qsizetype(span.length));
    }
    // Where the name at `i` starts in the buffer; names do not overlap, and each has as
    // many bytes before the next as it is long, so these offsets give every name a place
    // of its own in any buffer of byteCount() elements.
    qsizetype offset(qsizetype i) const { return m_spans[size_t(i)].start; }
    qsizetype byteCount() const { return m_bytes.size(); }
    void append(QByteArrayView name, EntryType type = EntryType::Unknown);
    // Keeps the names `keep` says yes to, in their order.
    template <typename Keep> void keepIf(Keep keep)
    {
        std::erase_if(m_spans, [&](const Span &span) {
            return !keep(QByteArrayView(m_bytes.constData() + span.start, qsizetype(span.length)));
        });
    }
    // Copies that outlive the list.
    QList<QByteArray> toList() const;

    class Iterator
    {
    public:
        Iterator(const DirectoryNames *names, qsizetype at) : m_names(names), m_at(at) {}
        QByteArray operator*() const { return m_names->at(m_at); }
        Iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator &other) const = default;

    private:
        const DirectoryNames *m_names;
        qsizetype m_at;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

private:
    struct Span
    {
        qsizetype start;
        quint32 length; // a name has at most NAME_MAX bytes
        EntryType type;
    };
    QByteArray m_bytes;
    std::vector<Span> m_spans;
};

// An open folder, closed when the object goes. Walks go from folder to folder
// through these, so a folder swapped for a link during a walk is never followed and
// paths of any length work.
class Directory
{
public:
    Directory() = default;
    explicit Directory(int fd) : m_fd(fd) {}
    ~Directory();
    Directory(Directory &&other) noexcept
        : m_fd(other.release()), m_metadataInOrder(std::exchange(other.m_metadataInOrder, {}))
    {
    }
    Directory &operator=(Directory &&other) noexcept;
    Directory(const Directory &) = delete;
    Directory &operator=(const Directory &) = delete;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release();
    // Whether the file system the folder is on writes metadata in order behind the data
    // (see writesMetadataInOrder): asked once, for the many files made in one folder.
    bool writesMetadataInOrder() const;

private:
    int m_fd = -1;
    mutable std::optional<bool> m_metadataInOrder;
};

// The file system as the file model and the file operations use it. Paths are text
// decoded with PathCodec; names inside a folder are the raw bytes readDirectory
// gave. Nothing follows a symbolic link unless told to. Behind an interface so that a
// test can make any call fail or run a hook first. A failed call's error holds the errno
// value as its code and, as its message, the call, the path or name it acted on and the
// system's text.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    virtual Result<EntryStatus> status(const QString &path, Links links) = 0;
    // The path with every symbolic link and "." or ".." resolved.
    virtual Result<QString> realPath(const QString &path) = 0;
    // Renames without ever replacing an existing entry: EEXIST when `to` is taken,
    // EXDEV when the two paths lie on different file systems.
    virtual Result<void> renameNoReplace(const QString &from, const QString &to) = 0;
    virtual Result<void> makeDirectory(const QString &path, mode_t mode) = 0;
    // Opens the folder at `path` (links on the way are followed).
    virtual Result<Directory> openDirectory(const QString &path) = 0;
    // Opens the file at `path` (links followed) for reading only when it is a regular
    // file, checked on the open descriptor so that the path cannot be swapped for a FIFO
    // or a device in between; EINVAL for anything else. Never waits on a FIFO. Gives the
    // descriptor, which the caller closes.
    virtual Result<int> openRegularFile(const QString &path) = 0;
    // The whole of the small file at `path`, read as readSmallFile (small_file.h) reads it:
    // never waiting on what is no regular file, and refused when longer than `limit`.
    virtual Result<QByteArray> readSmallFile(const QString &path, qint64 limit) = 0;
    // The bytes an unprivileged user may still write on the file system that holds `path`.
    virtual Result<qint64> freeSpace(const QString &path) = 0;

    // The entry `name` of an open folder; an empty name is the folder itself.
    virtual Result<EntryStatus> statusAt(const Directory &folder, const QByteArray &name,
                                         Links links) = 0;
    // Opens the folder `name` inside `folder`; refuses a symbolic link.
    virtual Result<Directory> openDirectoryAt(const Directory &folder, const QByteArray &name) = 0;
    // Opens the entry `name` of `folder` as openRegularFile does, but refuses a symbolic
    // link: the way to a file whose whole path is longer than the system takes.
    virtual Result<int> openRegularFileAt(const Directory &folder, const QByteArray &name) = 0;
    // The names of every entry but "." and "..", read whole.
    virtual Result<DirectoryNames> readDirectory(const Directory &folder) = 0;
    // Hands each entry's name (every entry but "." and "..") and type to `take` as the
    // folder read gives them, keeping none: a reader that stores the names its own way
    // reads a folder of a million entries without a second copy of them. A folder that
    // fails part way hands over what could be read and returns the error. By default
    // through readDirectory, which hands over nothing from a folder that fails.
    using TakeEntry = std::function<void(QByteArrayView name, EntryType type)>;
    virtual Result<void> readDirectoryEntries(const Directory &folder, const TakeEntry &take);
    // The target of the symbolic link `name`.
    virtual Result<QByteArray> readLinkAt(const Directory &folder, const QByteArray &name) = 0;
    // Told how many more bytes a copy wrote; answers false to stop it.
    using CopyProgress = std::function<bool(qint64 bytes)>;
    // Copies the regular file `fromName` to the new file `toName`, which must not exist
    // yet. Keeps the permission bits, the modification time and the user attributes.
    // Refuses anything but a regular file, without opening it for long. A failed or
    // stopped copy (ECANCELED) leaves nothing at `toName`. With `pending`, the new file's
    // write-out starts and `pending` waits for it with the rest of its batch.
    virtual Result<void> copyFileAt(const Directory &from, const QByteArray &fromName,
                                    const Directory &to, const QByteArray &toName,
                                    const CopyProgress &progress = {},
                                    PendingWrites *pending = nullptr) = 0;
    // Copies the regular file `fromName` as copyFileAt does, into a new file with no name
    // in `to`: nothing shows in the folder, and the file is gone once its descriptor (the
    // result, which the caller closes) is closed, unless nameFile gave it a name first.
    // EOPNOTSUPP where the file system has no such files. With `pending`, the file is
    // waited for with the rest of its batch there and left open for the caller.
    virtual Result<int> copyFileAnonymouslyAt(const Directory &from, const QByteArray &fromName,
                                              const Directory &to,
                                              const CopyProgress &progress = {},
                                              PendingWrites *pending = nullptr) = 0;
    // Gives the open file with no name (see copyFileAnonymouslyAt) the name `to`, never
    // replacing an entry there (EEXIST).
    virtual Result<void> nameFile(int fd, const QString &to) = 0;
    virtual Result<void> makeDirectoryAt(const Directory &folder, const QByteArray &name,
                                         mode_t mode) = 0;
    virtual Result<void> makeSymbolicLinkAt(const QByteArray &target, const Directory &folder,
                                            const QByteArray &name) = 0;
    virtual Result<void> makeFifoAt(const Directory &folder, const QByteArray &name,
                                    mode_t mode) = 0;
    // Removes a file-like entry or an empty folder, as told: never the other kind.
    virtual Result<void> removeAt(const Directory &folder, const QByteArray &name,
                                  EntryKind kind) = 0;
    // Copies the "user." attributes of one open folder to another.
    virtual Result<void> copyUserAttributes(const Directory &from, const Directory &to) = 0;
    virtual Result<void> changeMode(const Directory &folder, mode_t mode) = 0;

    // The plain calls on paths and open descriptors (see native_file.h), here so that a
    // test can make them fail too: the machine's unless overridden.
    // Creates the file `path` for writing, never an existing entry nor through a link at its
    // end (EEXIST when the name is taken): the descriptor, which the caller closes.
    virtual Result<int> createNewFile(const QString &path, mode_t mode);
    // Returns once the open file's data and size, or the open folder's entries, are on the
    // disk.
    virtual Result<void> syncFile(int fd);
    // The same for everything written to the file system that holds the open file or folder.
    virtual Result<void> syncFileSystemOf(int fd);
    // An error is a write the system had put off that failed; the descriptor is gone either
    // way.
    virtual Result<void> closeFile(int fd);
    // One read, repeated when a signal interrupts it: the count, 0 at the end.
    virtual Result<qint64> readSome(int fd, void *into, qint64 size);
    // Reads until `capacity` bytes are in `into` or the file ends: the count read.
    virtual Result<qint64> readFull(int fd, void *into, qint64 capacity);
    // Moves the file's offset as lseek does: the new offset.
    virtual Result<qint64> seekFile(int fd, qint64 offset, int whence);
    // Writes all of `size` bytes at `offset`, whatever the file's own offset.
    virtual Result<void> writeAt(int fd, const void *data, qint64 size, qint64 offset);
    virtual Result<OpenFileStatus> statusOfOpenFile(int fd);
    // The entry `name` of the open folder `folder` itself, a link's own status: the
    // system's record, for a walk over many entries that needs only a few of its fields.
    virtual Result<void> entryStatusAt(int folder, const char *name, struct stat &status);
    // Removes the file or link at `path`, never a folder.
    virtual Result<void> removeFile(const QString &path);
    // Removes the folder at `path` when it is empty.
    virtual Result<void> removeEmptyFolder(const QString &path);
    // The calls a batch's PendingWrites makes on the files and folders it flushes.
    virtual PendingWrites::Calls pendingWriteCalls();
};

// The machine's file system.
std::unique_ptr<FileSystem> makeLocalFileSystem();

// Whether something is at `path` on the machine's file system (links followed), and
// whether it is a folder: one status call, for the questions a view asks beside its
// work (is this saved folder still there?) where no file system object is at hand. A
// path whose names are not UTF-8 is asked for by its own bytes.
enum class PathKind
{
    Missing,
    Folder,
    Other
};
PathKind pathKindOnDisk(const QString &path);

// The regular file at `path` open for reading as a QFile that owns its descriptor, or
// null when openRegularFile refuses it (errno then holds why).
std::unique_ptr<QFile> openRegularQFile(FileSystem &fileSystem, const QString &path);

} // namespace Platform
