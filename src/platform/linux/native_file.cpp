#include "platform/native_file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace Platform {

namespace {

void fillStatus(const struct stat &st, OpenFileStatus &status)
{
    status.mode = st.st_mode;
    status.device = st.st_dev;
    status.inode = st.st_ino;
    status.size = std::int64_t(st.st_size);
    status.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

static_assert(workingFolderDescriptor == AT_FDCWD);

int openRegularFileAt(int folder, const char *path, LastLink links, OpenFileStatus *status)
{
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == LastLink::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::openat(folder, path, flags);
    if (fd < 0)
        return -errno;
    struct stat st;
    const int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (error != 0) {
        ::close(fd);
        return -error;
    }
    if (status)
        fillStatus(st, *status);
    return fd;
}

std::int64_t readSome(int fd, void *into, std::int64_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, size_t(size));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::optional<std::int64_t> readFull(int fd, void *into, std::int64_t capacity)
{
    auto *bytes = static_cast<char *>(into);
    std::int64_t done = 0;
    while (done < capacity) {
        const std::int64_t got = readSome(fd, bytes + done, capacity - done);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::int64_t seekFile(int fd, std::int64_t offset, int whence)
{
    return std::int64_t(::lseek(fd, off_t(offset), whence));
}

int writeAt(int fd, const void *data, std::int64_t size, std::int64_t offset)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t wrote = ::pwrite(fd, bytes, size_t(size), off_t(offset));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (wrote == 0)
            return EIO;
        bytes += wrote;
        size -= wrote;
        offset += wrote;
    }
    return 0;
}

int statusOfOpenFile(int fd, OpenFileStatus &status)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    fillStatus(st, status);
    return 0;
}

int entryStatusAt(int folder, const char *name, struct stat &status)
{
    return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int nameOpenFile(int fd, const char *target, OpenFileNaming how)
{
    if (how == OpenFileNaming::ByDescriptor)
        return ::linkat(fd, "", AT_FDCWD, target, AT_EMPTY_PATH) == 0 ? 0 : errno;
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, target, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int duplicateFile(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

std::FILE *streamOf(int fd, const char *mode)
{
    std::FILE *stream = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
    if (!stream && fd >= 0)
        ::close(fd);
    return stream;
}

int removeFile(const char *path)
{
    return ::unlink(path) == 0 ? 0 : errno;
}

int removeEmptyFolder(const char *path)
{
    return ::rmdir(path) == 0 ? 0 : errno;
}

int closeFile(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

int syncFile(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int syncFileSystemOf(int fd)
{
    return ::syncfs(fd) == 0 ? 0 : errno;
}

bool writesMetadataInOrder(long fileSystemType)
{
    // ext3/ext4 (ext2 shares the number, and is rare enough to be taken for them), XFS,
    // btrfs; tmpfs keeps nothing over a crash either way.
    constexpr long ext = 0xEF53;
    constexpr long xfs = 0x58465342;
    constexpr long btrfs = 0x9123683E;
    constexpr long tmpfs = 0x01021994;
    return fileSystemType == ext || fileSystemType == xfs || fileSystemType == btrfs ||
           fileSystemType == tmpfs;
}

namespace {

// Starts writing the file's data out without waiting for it: 0, or the errno value.
int startWriteOut(int fd)
{
    return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? 0 : errno;
}

// Returns once the file's data is on the disk. Where the file system writes metadata in
// order, the data suffices (the folder's flush brings the sizes and places along);
// elsewhere the file is flushed whole.
int waitWritten(int fd, PendingWrites::WaitFor what)
{
    if (what == PendingWrites::WaitFor::WholeFile)
        return ::fdatasync(fd) == 0 ? 0 : errno;
    constexpr unsigned writeAndWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    return ::sync_file_range(fd, 0, 0, writeAndWait) == 0 ? 0 : errno;
}

int closeDescriptor(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

bool hasSeveralProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
}

} // namespace

// Starts the write-outs of the runs of files handed to it, on a thread of its own:
// queuing a small file's writes costs the system about as much as copying it, and a
// second processor does it meanwhile. The files stay open (their owner closes them only
// after drain).
class PendingWrites::Starter
{
public:
    explicit Starter(int (*start)(int fd)) : m_start(start), m_thread([this] { run(); }) {}
    ~Starter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Starter(const Starter &) = delete;
    Starter &operator=(const Starter &) = delete;

    void add(const int *files, std::size_t count)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queued.insert(m_queued.end(), files, files + count);
            m_busy += count;
        }
        m_changed.notify_all();
    }

    // Waits until every file handed over has been started: 0, or the errno value of the
    // first start that failed since the last call.
    int drain()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_busy == 0; });
        return std::exchange(m_error, 0);
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || !m_queued.empty(); });
            if (m_queued.empty())
                return;
            const std::vector<int> batch = std::exchange(m_queued, {});
            lock.unlock();
            int failed = 0;
            for (const int fd : batch)
                if (const int error = m_start(fd); error && !failed)
                    failed = error;
            lock.lock();
            if (failed && !m_error)
                m_error = failed;
            m_busy -= batch.size();
            if (m_busy == 0)
                m_changed.notify_all();
        }
    }

    int (*m_start)(int fd);
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_queued;
    std::size_t m_busy = 0; // queued or being started
    int m_error = 0;
    bool m_stop = false;
    std::thread m_thread; // last: it starts with everything above made
};

PendingWrites::PendingWrites() : PendingWrites(Calls{startWriteOut, waitWritten, closeDescriptor})
{
}

PendingWrites::PendingWrites(const Calls &calls)
    : m_calls(calls), m_startElsewhere(hasSeveralProcessors())
{
}

PendingWrites::~PendingWrites()
{
    // The thread is done with the files before they are closed.
    m_starter.reset();
    for (std::size_t i = 0; i < m_files.size(); ++i)
        if (m_handed[i].closing == Closing::Batch)
            (void)m_calls.close(m_files[i]);
    for (const int fd : m_folders)
        ::close(fd);
}

void PendingWrites::addFile(int fd, WaitFor what, Closing closing)
{
    makeRoom();
    m_files.push_back(fd);
    m_handed.push_back({what, closing});
    if (m_files.size() - m_started >= startRun)
        startRest();
}

void PendingWrites::addFolder(int fd)
{
    makeRoom();
    m_folders.push_back(fd);
}

void PendingWrites::makeRoom()
{
    if (m_files.size() + m_folders.size() < maxOpen)
        return;
    if (const int error = waitAll(); error && !m_error)
        m_error = error;
}

// Starts the write-out of the files not started yet, one after another, so that the
// system can merge their writes.
void PendingWrites::startRest()
{
    if (m_started == m_files.size())
        return;
    m_startedInAll += m_files.size() - m_started;
    if (m_startElsewhere && !m_starter && m_startedInAll > startElsewhereAfter) {
        // Without another thread the write-outs are started inline.
        try {
            m_starter = std::make_unique<Starter>(m_calls.startWriteOut);
        } catch (const std::system_error &) {
            m_startElsewhere = false;
        }
    }
    if (m_starter) {
        m_starter->add(m_files.data() + m_started, m_files.size() - m_started);
    } else {
        for (std::size_t i = m_started; i < m_files.size(); ++i)
            if (const int error = m_calls.startWriteOut(m_files[i]); error && !m_error)
                m_error = error;
    }
    m_started = m_files.size();
}

int PendingWrites::waitAll()
{
    startRest();
    int error = std::exchange(m_error, 0);
    const auto keep = [&error](int failed) {
        if (failed && !error)
            error = failed;
    };
    if (m_starter)
        keep(m_starter->drain());
    // The files' data first, with the sizes and places the file system gives it as it
    // writes; then one flush per folder, which puts that metadata on the disk as well and
    // empties the disk's own cache. The folders go last first: the flush of the newest
    // commits what the others hold, so theirs find nothing left to wait for.
    m_started = 0;
    const std::vector<int> files = std::exchange(m_files, {});
    const std::vector<Handed> handed = std::exchange(m_handed, {});
    for (std::size_t i = 0; i < files.size(); ++i) {
        keep(m_calls.waitWritten(files[i], handed[i].what));
        if (handed[i].closing == Closing::Batch)
            keep(m_calls.close(files[i]));
    }
    std::vector<int> folders = std::exchange(m_folders, {});
    for (auto fd = folders.rbegin(); fd != folders.rend(); ++fd) {
        keep(::fsync(*fd) == 0 ? 0 : errno);
        ::close(*fd);
    }
    return error;
}

int createNewFile(const char *path, mode_t mode)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    return fd < 0 ? -errno : fd;
}

NativeFile::NativeFile(int folder, const char *path, LastLink links)
{
    OpenFileStatus status;
    const int fd = openRegularFileAt(folder, path, links, &status);
    if (fd < 0)
        return;
    m_fd = fd;
    m_size = status.size;
}

NativeFile::~NativeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

NativeFolder::NativeFolder(const char *path)
    : m_fd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

NativeFolder::NativeFolder(const NativeFolder &parent, const char *name)
    : m_fd(parent.m_fd < 0
               ? -1
               : ::openat(parent.m_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
{
}

NativeFolder::~NativeFolder()
{
    // The stream owns the descriptor once it was made.
    if (m_stream)
        ::closedir(static_cast<DIR *>(m_stream));
    else if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<NativeFolder::Entry> NativeFolder::next()
{
    if (!m_stream && m_fd >= 0)
        m_stream = ::fdopendir(m_fd);
    if (!m_stream)
        return std::nullopt;
    const dirent *entry = ::readdir(static_cast<DIR *>(m_stream));
    if (!entry)
        return std::nullopt;
    unsigned char type = entry->d_type;
    // Some file systems do not tell the kind in the listing; the entry itself then does.
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(m_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    const Kind kind = type == DT_REG   ? Kind::RegularFile
                      : type == DT_DIR ? Kind::Folder
                                       : Kind::Other;
    return Entry{entry->d_name, kind};
}

} // namespace Platform
