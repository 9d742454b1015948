#include "platform/process_runner.h"

#include "platform/child_reaper.h"
#include "process_spawn.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Platform {

namespace {

using namespace std::chrono_literals;

// How often a wait looks whether it was asked to stop, and how long a program asked to
// end may take before it is killed.
constexpr auto stopCheckInterval = 100ms;
constexpr auto termGrace = 2s;

// Whether the child ended within `budget`; its status is then in `status`.
bool waitFor(pid_t child, int pidFd, std::chrono::milliseconds budget, int &status)
{
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child)
        return true;
    if (pidFd >= 0) {
        pollfd entry{pidFd, POLLIN, 0};
        (void)::poll(&entry, 1, int(budget.count()));
    } else {
        const timespec pause{0, long(std::chrono::nanoseconds(budget).count())};
        ::nanosleep(&pause, nullptr);
    }
    return ::waitpid(child, &status, WNOHANG) == child;
}

ProcessExit waitForExit(pid_t child, const std::stop_token &stop)
{
    const int pidFd = processFd(child);
    int status = 0;
    bool ended = false;
    while (!ended && !stop.stop_requested())
        ended = waitFor(child, pidFd, stopCheckInterval, status);
    if (!ended) {
        ::kill(child, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + termGrace;
        while (!ended && std::chrono::steady_clock::now() < deadline)
            ended = waitFor(child, pidFd, stopCheckInterval, status);
        if (!ended) {
            // Not waited for: killed in a call to a mount that does not answer, it goes
            // only when the call returns.
            ::kill(child, SIGKILL);
            reapWhenEnded(child);
        }
    }
    if (pidFd >= 0)
        ::close(pidFd);
    if (stop.stop_requested())
        return ProcessExit::Stopped;
    if (!ended)
        return ProcessExit::Failed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ProcessExit::Succeeded
                                                         : ProcessExit::Failed;
}

} // namespace

ProcessExit runProcess(const QString &program, const QStringList &arguments,
                       const std::optional<QString> &workingFolder, std::stop_token stop)
{
    if (!program.startsWith(QLatin1Char('/')))
        return ProcessExit::NotStarted;
    QList<QByteArray> encoded;
    std::vector<char *> argv;
    encodeCommand(program, arguments, encoded, argv);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    QByteArray folder;
    if (workingFolder) {
        folder = PathCodec::encode(*workingFolder);
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    }
    // The program ignores SIGXFSZ; the child gets its default action back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return ProcessExit::NotStarted;
    return waitForExit(child, stop);
}

} // namespace Platform
