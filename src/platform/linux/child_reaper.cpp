#include "platform/child_reaper.h"

#include "process_spawn.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {
namespace {

// The children waiting to be reaped, watched by one thread through a descriptor each
// that becomes readable when the child ends. Made on first use and never destroyed: the
// thread may still be waiting while the process ends.
class EndedChildWatch
{
public:
    static EndedChildWatch &instance()
    {
        static EndedChildWatch *const watch = new EndedChildWatch;
        return *watch;
    }

    void add(pid_t pid, int processDescriptor)
    {
        {
            std::lock_guard lock(m_mutex);
            m_children.emplace_back(pid, processDescriptor);
            if (!m_started) {
                m_started = true;
                std::thread([this] { run(); }).detach();
            }
        }
        const eventfd_t one = 1;
        (void)::eventfd_write(m_wake, one);
    }

private:
    EndedChildWatch() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void run()
    {
        std::vector<pollfd> watched;
        for (;;) {
            watched = {{m_wake, POLLIN, 0}};
            {
                std::lock_guard lock(m_mutex);
                for (const auto &[pid, descriptor] : m_children)
                    watched.push_back({descriptor, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
                return;
            eventfd_t ignored = 0;
            (void)::eventfd_read(m_wake, &ignored);
            reapEnded();
        }
    }

    void reapEnded()
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_children, [](const std::pair<pid_t, int> &child) {
            int status = 0;
            if (::waitpid(child.first, &status, WNOHANG) == 0)
                return false;
            ::close(child.second);
            return true;
        });
    }

    const int m_wake;
    std::mutex m_mutex;
    std::vector<std::pair<pid_t, int>> m_children;
    bool m_started = false;
};

std::int64_t monotonicMilliseconds(std::chrono::steady_clock::time_point when)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

// The same clock as steady_clock, read with a call that is safe after fork().
std::int64_t monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A group to kill at a time, unless the process that leads it ends first.
struct GroupToKill
{
    int leader = -1; // a descriptor of the leading process
    pid_t group = 0;
    std::int64_t killAt = 0; // monotonic milliseconds
    bool settled = false;
};

// Kills the group only while its leader runs: as long as it has not been reaped, no
// other process can be given its id.
void killWhileLed(const GroupToKill &entry)
{
    pollfd ended{entry.leader, POLLIN, 0};
    if (::poll(&ended, 1, 0) != 0)
        return;
    ::kill(-entry.group, SIGKILL);
    (void)::syscall(SYS_pidfd_send_signal, entry.leader, SIGKILL, nullptr, 0);
}

// The watcher's whole life, in the forked child: only calls that are safe after fork(),
// on memory made before it.
[[noreturn]] void watchGroups(std::vector<GroupToKill> &groups, std::vector<pollfd> &polled,
                              std::vector<std::size_t> &positions)
{
    for (;;) {
        const std::int64_t now = monotonicNow();
        std::size_t count = 0;
        std::int64_t wait = INT_MAX;
        for (std::size_t index = 0; index < groups.size(); ++index) {
            GroupToKill &entry = groups[index];
            if (entry.settled)
                continue;
            if (now >= entry.killAt) {
                killWhileLed(entry);
                entry.settled = true;
                continue;
            }
            polled[count] = {entry.leader, POLLIN, 0};
            positions[count++] = index;
            wait = std::min(wait, entry.killAt - now);
        }
        if (count == 0)
            ::_exit(0);
        if (::poll(polled.data(), count, int(wait)) > 0) {
            for (std::size_t each = 0; each < count; ++each)
                if (polled[each].revents != 0)
                    groups[positions[each]].settled = true;
        }
    }
}

void addGroup(std::vector<GroupToKill> &groups, qint64 leader, std::int64_t killAt)
{
    const int descriptor = leader > 0 ? processFd(pid_t(leader)) : -1;
    if (descriptor >= 0)
        groups.push_back({descriptor, pid_t(leader), killAt, false});
}

} // namespace

void reapWhenEnded(qint64 pid)
{
    if (pid <= 0)
        return;
    int status = 0;
    // Ended and reaped now, or not a child of ours.
    if (::waitpid(pid_t(pid), &status, WNOHANG) != 0)
        return;
    // A child that ends meanwhile stays until reaped, and its descriptor is readable.
    const int descriptor = processFd(pid_t(pid));
    if (descriptor >= 0)
        EndedChildWatch::instance().add(pid_t(pid), descriptor);
}

void killWhenGraceEnds(const std::vector<ClosingChild> &children)
{
    std::vector<GroupToKill> groups;
    for (const ClosingChild &child : children) {
        const std::int64_t killAt = monotonicMilliseconds(child.killAt);
        addGroup(groups, child.pid, killAt);
        if (child.foregroundGroup != child.pid)
            addGroup(groups, child.foregroundGroup, killAt);
    }
    if (!groups.empty()) {
        // Everything the watcher uses is made here: after fork() the child of a process
        // with threads may not allocate.
        std::vector<int> kept;
        for (const GroupToKill &entry : groups)
            kept.push_back(entry.leader);
        std::sort(kept.begin(), kept.end());
        std::vector<pollfd> polled(groups.size());
        std::vector<std::size_t> positions(groups.size());
        const int openLimit = openDescriptorLimit();
        const pid_t watcher = ::fork();
        if (watcher == 0) {
            closeDescriptorsBut(kept, openLimit);
            // Out of the application's session, so that the terminal it was started from
            // hanging up does not end the watcher early.
            ::setsid();
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            watchGroups(groups, polled, positions);
        }
        for (const GroupToKill &entry : groups) {
            // Without a watcher nothing would ever end what ignores the hang-up.
            if (watcher < 0)
                killWhileLed(entry);
            ::close(entry.leader);
        }
        reapWhenEnded(watcher);
    }
    for (const ClosingChild &child : children)
        reapWhenEnded(child.pid);
}

} // namespace Platform
