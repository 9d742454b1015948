#include "platform/helper_process.h"

#include "platform/child_reaper.h"
#include "process_spawn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

extern char **environ;

namespace Platform {
namespace {

using namespace std::chrono_literals;

// How often a wait asks whether the time is up or the stop was requested.
constexpr auto checkInterval = 25ms;
constexpr qsizetype readChunk = 64 * 1024;
// A request's message is a word or two (a file's extension).
constexpr qsizetype longestMessage = 256;

// Whether the helper has ended. It is left unreaped, so that its process group's number
// cannot pass to another process before the group is killed.
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// Reads what the helper wrote; false once its output is closed.
bool readAnswer(int answers, QByteArray &into)
{
    char buffer[readChunk];
    const ssize_t count = ::read(answers, buffer, sizeof buffer);
    if (count < 0)
        return errno == EINTR || errno == EAGAIN;
    into.append(buffer, count);
    return count > 0;
}

// Sends one message with one descriptor as a single packet.
bool sendWithDescriptor(int socket, QByteArrayView message, int descriptor)
{
    iovec data{const_cast<char *>(message.data()), size_t(message.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr *rights = CMSG_FIRSTHDR(&header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &descriptor, sizeof(int));
    ssize_t sent = -1;
    do
        sent = ::sendmsg(socket, &header, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == message.size();
}

// Sets a limit of this process to `soft` and `hard`, never above its present hard limit.
void setLimit(int resource, rlim_t soft, rlim_t hard)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0)
        return;
    limit.rlim_cur = std::min(soft, limit.rlim_max);
    limit.rlim_max = std::min(hard, limit.rlim_max);
    (void)::setrlimit(resource, &limit);
}

} // namespace

HelperProcess::HelperProcess(const QString &program, const QStringList &arguments)
{
    if (!program.startsWith(QLatin1Char('/')))
        return;
    int requests[2];
    int answers[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, requests) != 0)
        return;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
        ::close(requests[0]);
        ::close(requests[1]);
        return;
    }
    QList<QByteArray> encoded;
    std::vector<char *> argv;
    encodeCommand(program, arguments, encoded, argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, requests[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answers[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A group of its own, so that whatever it starts goes with it; the signals as a new
    // program expects them, whatever this thread blocks or ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(requests[1]);
    ::close(answers[1]);
    if (started != 0) {
        ::close(requests[0]);
        ::close(answers[0]);
        return;
    }
    m_pid = pid;
    m_requests = requests[0];
    m_answers = answers[0];
    m_pidFd = processFd(pid);
}

HelperProcess::~HelperProcess()
{
    kill();
}

bool HelperProcess::isRunning()
{
    if (m_pid > 0 && hasEnded(pid_t(m_pid)))
        kill();
    return m_pid > 0;
}

void HelperProcess::kill()
{
    if (m_pid <= 0)
        return;
    // The whole group, also after an end of the helper's own: nothing it started
    // outlives it.
    ::kill(-pid_t(m_pid), SIGKILL);
    // Not waited for: killed in a read of a mount that does not answer, it goes only when
    // the read returns.
    reapWhenEnded(m_pid);
    for (int *descriptor : {&m_requests, &m_answers, &m_pidFd})
        if (*descriptor >= 0)
            ::close(std::exchange(*descriptor, -1));
    m_pid = -1;
}

HelperAnswer HelperProcess::ask(QByteArrayView message, int descriptor, const Wait &wait,
                                QByteArray &answer)
{
    answer.clear();
    if (!isRunning())
        return HelperAnswer::Ended;
    if (!sendWithDescriptor(m_requests, message, descriptor)) {
        kill();
        return HelperAnswer::Ended;
    }
    const HelperAnswer end = awaitAnswer(wait, answer);
    if (end != HelperAnswer::Answered)
        kill();
    return end;
}

HelperAnswer HelperProcess::awaitAnswer(const Wait &wait, QByteArray &answer)
{
    bool answersOpen = true;
    bool ended = false;
    for (;;) {
        const qsizetype whole = wait.answerLength(answer);
        if (answer.size() > wait.longestAnswer || (whole >= 0 && answer.size() > whole))
            return HelperAnswer::Unsound;
        if (whole >= 0 && answer.size() == whole)
            return HelperAnswer::Answered;
        if (!answersOpen)
            return HelperAnswer::Ended;
        if (wait.stop.stop_requested())
            return HelperAnswer::Stopped;
        if (wait.timeIsUp && wait.timeIsUp())
            return HelperAnswer::TimedOut;
        pollfd entries[2] = {{m_answers, POLLIN, 0}, {ended ? -1 : m_pidFd, POLLIN, 0}};
        (void)::poll(entries, 2, int(checkInterval.count()));
        if (entries[0].revents != 0)
            answersOpen = readAnswer(m_answers, answer);
        // What the helper wrote before it ended is still read; something it left behind
        // that holds its output open goes now.
        if (!ended && (ended = hasEnded(pid_t(m_pid))))
            ::kill(-pid_t(m_pid), SIGKILL);
    }
}

bool nextHelperRequest(QByteArray &message, int &descriptor)
{
    message.resize(longestMessage);
    iovec data{message.data(), size_t(message.size())};
    // Room for more descriptors than the one expected, so that extra ones are seen and
    // closed rather than cut off.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t received = -1;
    do
        received = ::recvmsg(STDIN_FILENO, &header, MSG_CMSG_CLOEXEC);
    while (received < 0 && errno == EINTR);
    QList<int> descriptors;
    for (cmsghdr *part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part))
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_RIGHTS)
            for (size_t i = 0; i < (part->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
                int passed = -1;
                std::memcpy(&passed, CMSG_DATA(part) + i * sizeof(int), sizeof(int));
                descriptors.append(passed);
            }
    const bool whole = received > 0 && descriptors.size() == 1 &&
                       (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0;
    if (!whole) {
        for (const int extra : descriptors)
            ::close(extra);
        return false;
    }
    message.resize(received);
    descriptor = descriptors.first();
    return true;
}

void confineHelper(qint64 addressSpace)
{
    setLimit(RLIMIT_CORE, 0, 0);
    if (addressSpace > 0)
        setLimit(RLIMIT_AS, rlim_t(addressSpace), rlim_t(addressSpace));
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void allowHelperProcessorTime(std::chrono::seconds time)
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return;
    // Whole seconds used so far, rounded up, and the time allowed.
    const auto used = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1;
    setLimit(RLIMIT_CPU, rlim_t(used + time.count()), RLIM_INFINITY);
}

} // namespace Platform
