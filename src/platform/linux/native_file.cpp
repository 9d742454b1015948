#include "platform/native_file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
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

// Returns once the file's data, and its size and places, are on the disk. The write-out
// started earlier has done most of the work by then.
int waitWritten(int fd)
{
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

int syncFolder(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int closeDescriptor(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace

// The batch's threads: each takes a run, starts the write-outs of its files back to back,
// and leaves the files' flushes to whichever thread is free; a file the batch closes is
// closed once flushed. Without threads (the system refused them) the caller does it all
// as it hands a run over.
class PendingWrites::Flushers
{
public:
    explicit Flushers(const Calls &calls) : m_calls(calls)
    {
        try {
            for (std::size_t i = 0; i < flushThreads; ++i)
                m_threads.emplace_back([this] { run(); });
        } catch (const std::system_error &) {
            // The threads made so far do the work; with none, the caller does.
        }
    }
    ~Flushers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }
    Flushers(const Flushers &) = delete;
    Flushers &operator=(const Flushers &) = delete;

    void add(std::vector<File> run)
    {
        if (m_threads.empty()) {
            const int error = startAndFlush(run);
            const std::lock_guard lock(m_mutex);
            keep(error);
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_runs.push_back(std::move(run));
            ++m_busy;
        }
        m_changed.notify_one();
    }

    // Waits until every file handed over has been flushed: 0, or the errno value of the
    // first call that failed since the last time.
    int drain()
    {
        std::unique_lock lock(m_mutex);
        m_drained.wait(lock, [this] { return m_busy == 0; });
        return std::exchange(m_error, 0);
    }

private:
    int startAndFlush(const std::vector<File> &run)
    {
        int failed = 0;
        const auto keepFirst = [&failed](int error) {
            if (error && !failed)
                failed = error;
        };
        for (const File &file : run)
            keepFirst(m_calls.startWriteOut(file.fd));
        for (const File &file : run)
            keepFirst(flush(file));
        return failed;
    }

    int flush(const File &file)
    {
        int error = m_calls.waitWritten(file.fd);
        if (file.closing == Closing::Batch)
            if (const int closed = m_calls.close(file.fd); closed && !error)
                error = closed;
        return error;
    }

    void keep(int error)
    {
        if (error && !m_error)
            m_error = error;
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || !m_runs.empty() || !m_files.empty(); });
            if (!m_runs.empty()) {
                std::vector<File> run = std::move(m_runs.front());
                m_runs.pop_front();
                lock.unlock();
                int failed = 0;
                for (const File &file : run)
                    if (const int error = m_calls.startWriteOut(file.fd); error && !failed)
                        failed = error;
                lock.lock();
                keep(failed);
                // The run's flushes, for every thread to take; this one's job is done. A
                // run waiting to start goes first: its write-out is wanted under way early.
                m_busy += run.size();
                m_files.insert(m_files.end(), run.rbegin(), run.rend());
                done();
                m_changed.notify_all();
            } else if (!m_files.empty()) {
                const File file = m_files.back();
                m_files.pop_back();
                lock.unlock();
                const int error = flush(file);
                lock.lock();
                keep(error);
                done();
            } else {
                return; // stopped, with nothing left to do
            }
        }
    }

    // One job (a run's start or a file's flush) finished; the lock is held.
    void done()
    {
        if (--m_busy == 0)
            m_drained.notify_all();
    }

    const Calls &m_calls;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_drained;
    std::deque<std::vector<File>> m_runs; // runs not yet started
    std::vector<File> m_files;            // started, not yet flushed
    std::size_t m_busy = 0;               // jobs queued or under way
    int m_error = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads; // last: they start with everything above made
};

PendingWrites::Calls PendingWrites::systemCalls()
{
    return {startWriteOut, waitWritten, closeDescriptor, syncFolder};
}

PendingWrites::PendingWrites() : PendingWrites(systemCalls()) {}

PendingWrites::PendingWrites(const Calls &calls) : m_calls(calls) {}

PendingWrites::~PendingWrites()
{
    // What is under way finishes; what was never handed to the threads is closed as it is.
    m_flushers.reset();
    for (const File &file : m_run)
        if (file.closing == Closing::Batch)
            (void)m_calls.close(file.fd);
    for (const int fd : m_folders)
        ::close(fd);
}

void PendingWrites::addFile(int fd, Closing closing)
{
    makeRoom();
    m_run.push_back({fd, closing});
    if (m_run.size() >= startRun)
        handRun();
}

void PendingWrites::addFolder(int fd)
{
    makeRoom();
    m_folders.push_back(fd);
}

void PendingWrites::makeRoom()
{
    if (m_run.size() + m_underWay + m_folders.size() < maxOpen)
        return;
    if (const int error = waitAll(); error && !m_error)
        m_error = error;
}

void PendingWrites::handRun()
{
    if (m_run.empty())
        return;
    if (!m_flushers)
        m_flushers = std::make_unique<Flushers>(m_calls);
    m_underWay += m_run.size();
    m_flushers->add(std::exchange(m_run, {}));
}

int PendingWrites::waitAll()
{
    handRun();
    int error = std::exchange(m_error, 0);
    const auto keep = [&error](int failed) {
        if (failed && !error)
            error = failed;
    };
    if (m_flushers)
        keep(m_flushers->drain());
    m_underWay = 0;
    // The files are on the disk; now the entries made for them. The folders go last
    // first: the flush of the newest commits what the others hold, so theirs find
    // nothing left to wait for.
    std::vector<int> folders = std::exchange(m_folders, {});
    for (auto fd = folders.rbegin(); fd != folders.rend(); ++fd) {
        keep(m_calls.syncFolder(*fd));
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
