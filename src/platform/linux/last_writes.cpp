#include "platform/last_writes.h"

#include "platform/child_reaper.h"
#include "process_spawn.h"
#include "whole_transfer.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

// The lock of a file of ours in the user's runtime folder, a memory file system that
// never waits on a disk: a writer holds it from before the application ends until its
// content is renamed over the file and the folder synced, and a start reads the file
// only once it can take it. Without a runtime folder there is no lock.
QByteArray lastWriteLockPath(const QByteArray &target)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.startsWith('/'))
        return {};
    return runtime + "/Velmora/last-writes/" +
           QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32) + ".lock";
}

// Opens the lock file, made (in a folder of the user's alone) when `make`; -1 when it
// cannot, or when it is not there and not to be made.
int openLastWriteLock(const QByteArray &lockPath, bool make)
{
    if (lockPath.isEmpty())
        return -1;
    if (make) {
        const QByteArray folder = lockPath.left(lockPath.lastIndexOf('/'));
        (void)::mkdir(folder.left(folder.lastIndexOf('/')).constData(), 0700);
        (void)::mkdir(folder.constData(), 0700);
    }
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (make ? O_CREAT : 0);
    return ::open(lockPath.constData(), flags, 0600);
}

// Takes the lock, waiting for whoever holds it; safe after fork().
void takeLastWriteLock(int fd, int operation)
{
    while (fd >= 0 && ::flock(fd, operation) != 0 && errno == EINTR) {
    }
}

// The pipe whose end the writers wait for: its writing end is held by this process
// alone, so it ends when the application lets the writers go or when the process ends,
// whichever comes first. Made on the first writer; -1 once let go.
class LastWriteGate
{
public:
    static LastWriteGate &instance()
    {
        static LastWriteGate *const gate = new LastWriteGate;
        return *gate;
    }

    // Makes a writer of the file: it holds the file's lock, waits on the gate (unless
    // the writers are let go already) and on the file's writer before it.
    pid_t makeWriter(const QByteArray &target, const QByteArray &lockPath,
                     const std::function<void(int gate, int before)> &write)
    {
        std::lock_guard lock(m_mutex);
        if (!m_letGo && m_ends[0] < 0 && ::pipe2(m_ends, O_CLOEXEC) != 0)
            m_ends[0] = m_ends[1] = -1;
        const auto before = m_lastWriters.find(target);
        const int after = before != m_lastWriters.end() ? before->second : -1;
        const int gate = m_letGo ? -1 : m_ends[0];
        const int fileLock = lockOf(target, lockPath);
        std::vector<int> kept{gate, after, fileLock};
        std::sort(kept.begin(), kept.end());
        const int openLimit = openDescriptorLimit();
        const pid_t writer = ::fork();
        if (writer == 0) {
            closeDescriptorsBut(kept, openLimit);
            // Out of the application's session, so that the terminal it was started from
            // hanging up does not end the writer early.
            ::setsid();
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // Held already when this process took it; else (a writer of an earlier run
            // still holds it) waited for, so that this content follows that one.
            takeLastWriteLock(fileLock, LOCK_EX);
            write(gate, after);
            ::_exit(1);
        }
        // The writer holds the lock alone when it was made after the writers were let
        // go, or when it waits for the lock itself.
        if (fileLock >= 0 && (m_letGo || !m_locks.contains(target))) {
            ::close(fileLock);
            m_locks.erase(target);
        }
        if (writer < 0)
            return writer;
        if (after >= 0)
            ::close(after);
        m_lastWriters[target] = processFd(writer);
        return writer;
    }

    // The writers hold the locks from now on: the next start reads each file once its
    // writer is done with it.
    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_letGo = true;
        for (int &end : m_ends) {
            if (end >= 0)
                ::close(end);
            end = -1;
        }
        for (const auto &[target, fileLock] : m_locks)
            ::close(fileLock);
        m_locks.clear();
    }

    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_letGo = false;
    }

    // Holds the file's lock for this process's own writes; a writer made meanwhile
    // shares it, and holds it alone once this process lets it go or ends.
    bool holdLock(const QByteArray &target, const QByteArray &lockPath)
    {
        std::lock_guard lock(m_mutex);
        if (m_locks.contains(target))
            return true;
        const int fileLock = lockOf(target, lockPath);
        if (fileLock >= 0 && !m_locks.contains(target))
            ::close(fileLock);
        return m_locks.contains(target);
    }

    void releaseLock(const QByteArray &target)
    {
        std::lock_guard lock(m_mutex);
        if (const auto held = m_locks.find(target); held != m_locks.end()) {
            ::close(held->second);
            m_locks.erase(held);
        }
    }

private:
    // The file's lock for a writer: taken by this process until it lets the writers go,
    // so that it is held from before the process ends, and shared with its writers; when
    // another process holds it (a writer of an earlier run), the writer waits for it
    // itself. -1 when there is none.
    int lockOf(const QByteArray &target, const QByteArray &lockPath)
    {
        if (const auto held = m_locks.find(target); held != m_locks.end())
            return held->second;
        const int fileLock = openLastWriteLock(lockPath, true);
        if (fileLock >= 0 && ::flock(fileLock, LOCK_EX | LOCK_NB) == 0)
            m_locks[target] = fileLock;
        return fileLock;
    }

    std::mutex m_mutex;
    int m_ends[2] = {-1, -1};
    bool m_letGo = false;
    // A descriptor of the last writer of each file, readable once it has ended.
    std::map<QByteArray, int> m_lastWriters;
    // The lock of each file taken while the writers are held.
    std::map<QByteArray, int> m_locks;
};

// What tells one file from another under the same name: a file saved meanwhile is a new
// file, or has a new time of change.
struct LastWriteIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    off_t size = 0;

    static LastWriteIdentity of(const char *path)
    {
        struct stat st
        {
        };
        if (::lstat(path, &st) != 0)
            return {};
        return {true, st.st_dev, st.st_ino, st.st_ctim, st.st_size};
    }

    bool operator==(const LastWriteIdentity &other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec &&
               size == other.size;
    }
};

// Everything the writer uses, made before fork(): the child of a process with threads
// may not allocate.
struct LastWriteJob
{
    QByteArray folder;
    QByteArray target;
    QByteArray temporary;
    QByteArray content;
};

// Waits until the descriptor is readable or the pipe it reads ends.
void waitForEnd(int fd, bool readToEnd)
{
    if (fd < 0)
        return;
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        if (::poll(&watched, 1, -1) < 0 && errno == EINTR)
            continue;
        if (!readToEnd)
            return;
        char byte = 0;
        const ssize_t read = ::read(fd, &byte, 1);
        if (read == 0 || (read < 0 && errno != EINTR && errno != EAGAIN))
            return;
    }
}

// The writer's whole life, in the forked child: only calls that are safe after fork().
[[noreturn]] void writeLastContent(const LastWriteJob &job, int gate, int after)
{
    waitForEnd(gate, true);
    waitForEnd(after, false);
    const LastWriteIdentity before = LastWriteIdentity::of(job.target.constData());
    // The folder may not have been made yet if no save got that far.
    (void)::mkdir(job.folder.constData(), 0700);
    int fd = ::open(job.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0600);
    if (fd < 0 && errno == EEXIST) {
        // Left by a writer of an earlier process that had the same id and was stopped.
        ::unlink(job.temporary.constData());
        fd = ::open(job.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0600);
    }
    if (fd < 0)
        ::_exit(1);
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, job.content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || !(LastWriteIdentity::of(job.target.constData()) == before) ||
        ::rename(job.temporary.constData(), job.target.constData()) != 0) {
        ::unlink(job.temporary.constData());
        ::_exit(1);
    }
    // The new name reaches the disk too.
    const int folder = ::open(job.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    ::_exit(0);
}

} // namespace

bool writeWhenLetGo(const QString &path, const QByteArray &content)
{
    static std::atomic<unsigned> made{0};
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    if (slash < 0 || slash == path.size() - 1)
        return false;
    LastWriteJob job;
    job.folder = QFile::encodeName(slash == 0 ? QStringLiteral("/") : path.left(slash));
    job.target = QFile::encodeName(path);
    job.temporary =
        QFile::encodeName(path.left(slash + 1) + QLatin1Char('.') + path.mid(slash + 1)) +
        ".last-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(made++);
    job.content = content;
    const pid_t writer = LastWriteGate::instance().makeWriter(
        job.target, lastWriteLockPath(job.target),
        [&job](int gate, int after) { writeLastContent(job, gate, after); });
    if (writer < 0)
        return false;
    reapWhenEnded(writer);
    return true;
}

void letLastWritesStart()
{
    LastWriteGate::instance().letGo();
}

void holdLastWrites()
{
    LastWriteGate::instance().hold();
}

bool holdLastWriteLock(const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    return LastWriteGate::instance().holdLock(target, lastWriteLockPath(target));
}

void releaseLastWriteLock(const QString &path)
{
    LastWriteGate::instance().releaseLock(QFile::encodeName(path));
}

void waitForLastWrite(const QString &path)
{
    const int fileLock = openLastWriteLock(lastWriteLockPath(QFile::encodeName(path)), false);
    if (fileLock < 0)
        return;
    takeLastWriteLock(fileLock, LOCK_SH);
    ::close(fileLock);
}

} // namespace Platform
