#pragma once

// Files and folders by the system's bytes of their paths and by open descriptors: for the
// hot loops that read thousands of files (comparing, hashing, archiving) and for the
// modules loaded on first use, which compile this file with their own sources. Nothing
// here uses Qt, so that a program that only diffs files need not load it. Thin calls,
// tested on real files in a temporary folder, so there is no fake; code that a test must
// make fail part of the way uses FileSystem.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>
#include <vector>

struct stat;

namespace Platform {

enum class LastLink
{
    Follow,
    Refuse
};

// What the system tells about an open file. Times are nanoseconds since the epoch.
struct OpenFileStatus
{
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;
};

// The folder descriptor that stands for the working folder in the calls taking one.
inline constexpr int workingFolderDescriptor = -100; // the system's AT_FDCWD

// Opens `path` (looked up from the open folder `folder` when relative) for reading when
// it is a regular file: the descriptor, or the negated errno value (EINVAL for anything
// but a regular file). The open never waits, so a FIFO or a device that stands where a
// file was expected is refused rather than waited on, and the kind is checked on the open
// descriptor, so the path cannot be swapped in between. Reads from the descriptor may
// still give EAGAIN only where a file system does so for regular files, which none of the
// local ones do. `status`, when given, receives what the check saw.
[[nodiscard]] int openRegularFileAt(int folder, const char *path, LastLink links,
                                    OpenFileStatus *status = nullptr);
// One read, repeated when a signal interrupts it: the count, 0 at the end, -1 on an
// error (errno tells which).
std::int64_t readSome(int fd, void *into, std::int64_t size);
// Reads until `capacity` bytes are in `into` or the file ends: the count read, or none
// when a read failed. A short read of the system is no end of the file.
std::optional<std::int64_t> readFull(int fd, void *into, std::int64_t capacity);
// Moves the file's offset as lseek does (`whence` is SEEK_SET, SEEK_CUR or SEEK_END): the
// new offset, or -1 (errno tells why).
std::int64_t seekFile(int fd, std::int64_t offset, int whence);
// Writes `size` bytes at `offset` of the file, whatever its own offset (which stays where
// it is), repeated until all are written: 0, or the errno value.
[[nodiscard]] int writeAt(int fd, const void *data, std::int64_t size, std::int64_t offset);
// 0, or the errno value.
[[nodiscard]] int statusOfOpenFile(int fd, OpenFileStatus &status);
// The status of the entry `name` of the open folder `folder` itself (a link's own, not its
// target's): 0, or the errno value.
[[nodiscard]] int entryStatusAt(int folder, const char *name, struct stat &status);
// How an open file made with no name gets one. By its descriptor spares the look-up of its
// entry in /proc, but older systems allow it only to a privileged process; its entry in
// /proc any user may link.
enum class OpenFileNaming
{
    ByDescriptor,
    ThroughProc
};
// Gives the open file `fd`, made with no name, the name `target` (a path), never one that
// is taken: 0, or the errno value (EEXIST for a taken name; ENOENT by descriptor where the
// system asks a privilege for it, as for a missing folder).
[[nodiscard]] int nameOpenFile(int fd, const char *target, OpenFileNaming how);
// A second descriptor of the same open file, or -1.
int duplicateFile(int fd);
// A C stream over the open descriptor, for libraries that read or write through one: the
// stream then owns the descriptor. On failure (null) the descriptor is closed.
std::FILE *streamOf(int fd, const char *mode);
// Removes the file (or link, never a folder) at `path`: 0, or the errno value.
int removeFile(const char *path);
// Removes the folder at `path` when it is empty: 0, or the errno value.
int removeEmptyFolder(const char *path);
// 0, or the errno value of a close that failed (a write the system had put off failed).
int closeFile(int fd);
// Waits until the open file's data (or the open folder's entries) are on the disk: 0, or
// the errno value of a write that failed.
[[nodiscard]] int syncFile(int fd);
// The same for everything written to the file system that holds the open file or folder:
// one wait for a whole tree of new files rather than one per file.
[[nodiscard]] int syncFileSystemOf(int fd);
// Creates the file `path` for writing, never an existing entry nor through a link at its
// end: the descriptor, or the negated errno value (EEXIST when the name is taken). The
// mode is narrowed by the umask as usual.
[[nodiscard]] int createNewFile(const char *path, mode_t mode);

// What a batch of copies wrote, on its way to the disk, so that the batch can wait for
// its own files alone rather than for everything else on the file system. Only a file
// flushed itself (its data, and its size and places) is whole after a power cut on every
// file system: the order in which one journal writes its records does not hold on another
// (XFS, btrfs), so no folder's flush stands in for the files'. One flush after another
// would wait for the disk once per file, a paste of ten thousand small files five times
// as long as without them; so the files go to a few threads of the batch's own a run of
// `startRun` at a time, as they are handed over, while the batch goes on copying. Each
// run's write-outs are started back to back, so that the system can merge neighbouring
// small files into a few requests to the disk, and then its files are flushed side by
// side, where the file system joins their waits into a few commits. waitAll waits for
// what is still under way, flushes the folders handed over, and returns. At most
// `maxOpen` descriptors are held: one more first waits for those. One thread at a time
// calls it.
class PendingWrites
{
public:
    static constexpr std::size_t maxOpen = 256;
    static constexpr std::size_t startRun = 64;
    // Flushes under way at once: enough for the file system to join their waits, few
    // enough that the threads cost nothing much.
    static constexpr std::size_t flushThreads = 8;

    // Who closes a file handed over: the batch once the file is on the disk, or the caller,
    // who still needs it afterwards (a file with no name yet is gone once closed).
    enum class Closing
    {
        Batch,
        Caller
    };

    // The calls on each file and folder, the system's unless a test records them or makes
    // them fail: each gives 0 or the errno value. They are made on the batch's threads.
    struct Calls
    {
        std::function<int(int fd)> startWriteOut; // starts writing the data out, without waiting
        std::function<int(int fd)> waitWritten;   // returns once the data and size are on the disk
        std::function<int(int fd)> close;
        std::function<int(int fd)> syncFolder; // returns once the folder's entries are on the disk
    };
    // The machine's calls.
    static Calls systemCalls();

    PendingWrites();
    explicit PendingWrites(const Calls &calls);
    ~PendingWrites();
    PendingWrites(const PendingWrites &) = delete;
    PendingWrites &operator=(const PendingWrites &) = delete;

    // Takes over the descriptor of a file just written; its write-out starts with its run.
    // A file its caller closes is only borrowed: the caller keeps it open until waitAll
    // has waited for it or the object has gone.
    void addFile(int fd, Closing closing = Closing::Batch);
    // Takes over the descriptor of a folder whose entries were just made.
    void addFolder(int fd);
    // Waits until every file (its data and size) and the entries of every folder handed
    // over are on the disk, and closes them: 0, or the errno value of the first write that
    // failed since the last call.
    [[nodiscard]] int waitAll();

private:
    class Flushers;

    struct File
    {
        int fd;
        Closing closing;
    };

    void makeRoom();
    void handRun();

    Calls m_calls;
    std::vector<File> m_run;    // handed over, their write-out not started yet
    std::size_t m_underWay = 0; // files given to the threads since the last waitAll
    std::vector<int> m_folders;
    int m_error = 0;
    std::unique_ptr<Flushers> m_flushers; // made with the first run
};

// Whether a file system of this type (statfs's f_type) writes its metadata in order, so
// that a folder's flush also puts on the disk the entries made before it in the folders
// inside it.
[[nodiscard]] bool writesMetadataInOrder(long fileSystemType);

// A regular file open for reading (see openRegularFileAt), closed when the object goes.
class NativeFile
{
public:
    explicit NativeFile(const char *path, LastLink links = LastLink::Follow)
        : NativeFile(workingFolderDescriptor, path, links)
    {
    }
    NativeFile(int folder, const char *path, LastLink links = LastLink::Follow);
    ~NativeFile();
    NativeFile(const NativeFile &) = delete;
    NativeFile &operator=(const NativeFile &) = delete;

    // Whether a regular file was opened.
    bool isOpen() const { return m_fd >= 0; }
    // Its size when it was opened.
    std::int64_t size() const { return m_size; }
    std::optional<std::int64_t> fill(char *into, std::int64_t capacity)
    {
        if (m_fd < 0)
            return std::nullopt;
        return readFull(m_fd, into, capacity);
    }

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
};

// An open folder read entry by entry, closed when the object goes. Entering a folder
// through the one above it, never through a link, keeps a walk inside the tree it began
// in even while somebody swaps a folder for a link.
class NativeFolder
{
public:
    enum class Kind
    {
        RegularFile,
        Folder,
        Other // links, FIFOs, sockets, devices, and what could not be told
    };
    struct Entry
    {
        const char *name; // good until the next call to next()
        Kind kind;        // the entry's own kind: a link is never followed
    };

    // The folder at `path`; links on the way are followed.
    explicit NativeFolder(const char *path);
    // The folder `name` inside `parent`, refused when it is a link.
    NativeFolder(const NativeFolder &parent, const char *name);
    ~NativeFolder();
    NativeFolder(const NativeFolder &) = delete;
    NativeFolder &operator=(const NativeFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // For opening files inside it with openRegularFileAt.
    int fd() const { return m_fd; }
    // The next entry, "." and ".." among them; none at the end or when the folder cannot
    // be read.
    std::optional<Entry> next();

private:
    int m_fd = -1;
    void *m_stream = nullptr;
};

} // namespace Platform
