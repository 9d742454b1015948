#include "platform/last_writes.h"

#include "platform/child_reaper.h"
#include "process_spawn.h"
#include "whole_transfer.h"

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
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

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

    // Makes a writer of the file: it waits on the gate (unless the writers are let go
    // already) and on the file's writer before it.
    pid_t makeWriter(const QByteArray &target,
                     const std::function<void(int gate, int before)> &write)
    {
        std::lock_guard lock(m_mutex);
        if (!m_letGo && m_ends[0] < 0 && ::pipe2(m_ends, O_CLOEXEC) != 0)
            m_ends[0] = m_ends[1] = -1;
        const auto before = m_lastWriters.find(target);
        const int after = before != m_lastWriters.end() ? before->second : -1;
        const int gate = m_letGo ? -1 : m_ends[0];
        std::vector<int> kept{gate, after};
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
            write(gate, after);
            ::_exit(1);
        }
        if (writer < 0)
            return writer;
        if (after >= 0)
            ::close(after);
        m_lastWriters[target] = processFd(writer);
        return writer;
    }

    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_letGo = true;
        for (int &end : m_ends) {
            if (end >= 0)
                ::close(end);
            end = -1;
        }
    }

private:
    std::mutex m_mutex;
    int m_ends[2] = {-1, -1};
    bool m_letGo = false;
    // A descriptor of the last writer of each file, readable once it has ended.
    std::map<QByteArray, int> m_lastWriters;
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
        job.target, [&job](int gate, int after) { writeLastContent(job, gate, after); });
    if (writer < 0)
        return false;
    reapWhenEnded(writer);
    return true;
}

void letLastWritesStart()
{
    LastWriteGate::instance().letGo();
}

} // namespace Platform
