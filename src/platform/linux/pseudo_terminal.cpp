#include "platform/pseudo_terminal.h"

#include "platform/child_reaper.h"
#include "platform/kept_threads.h"
#include "platform/path_codec.h"
#include "pty_output_reader.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace Platform {
namespace {

using namespace std::chrono_literals;

// How much output one turn of the event loop hands on, so that a program printing
// without pause cannot starve painting and typing: the terminal parses this much in a
// few milliseconds.
constexpr qsizetype outputPerTurn = 32 * 1024;
constexpr size_t readChunk = 64 * 1024;
// The shell's end is normally seen when the terminal hangs up; a job left running in
// the background keeps it open, so the child is also looked for at this interval.
constexpr auto reapInterval = 1s;
// While closing, the child is looked for more often so that exited() follows soon.
constexpr auto closingReapInterval = 20ms;

// Everything the child needs, built before it is started.
struct ChildPlan
{
    std::vector<std::string> argumentStorage;
    std::vector<std::string> environmentStorage;
    std::vector<char *> argv;
    std::vector<char *> envp;
    std::string program;
    std::string workingDirectory;
};

QStringList childEnvironment(const QStringList &additions)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The size comes from the terminal itself; stale values would override it.
    environment.remove(QStringLiteral("LINES"));
    environment.remove(QStringLiteral("COLUMNS"));
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    for (const QString &entry : additions) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return environment.toStringList();
}

ChildPlan makePlan(const PseudoTerminalStart &start)
{
    ChildPlan plan;
    plan.program = QFile::encodeName(start.program).toStdString();
    const QString zero =
        start.argumentZero.isEmpty() ? loginArgumentZero(start.program) : start.argumentZero;
    plan.argumentStorage.push_back(QFile::encodeName(zero).toStdString());
    for (const QString &argument : start.arguments)
        plan.argumentStorage.push_back(argument.toLocal8Bit().toStdString());
    for (const QString &entry : childEnvironment(start.environment))
        plan.environmentStorage.push_back(entry.toLocal8Bit().toStdString());
    for (std::string &argument : plan.argumentStorage)
        plan.argv.push_back(argument.data());
    plan.argv.push_back(nullptr);
    for (std::string &entry : plan.environmentStorage)
        plan.envp.push_back(entry.data());
    plan.envp.push_back(nullptr);
    // The folder's own bytes: a name that is not UTF-8 would otherwise lead the shell
    // into another folder, or none.
    plan.workingDirectory = PathCodec::encode(start.workingDirectory).toStdString();
    return plan;
}

winsize windowSize(int columns, int rows)
{
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(std::clamp(columns, 1, 0xffff));
    size.ws_row = static_cast<unsigned short>(std::clamp(rows, 1, 0xffff));
    return size;
}

// Starts the program on the terminal whose slave side is at `terminal`. posix_spawn
// starts the child without copying the application's memory (a fork of a large
// process takes tens of milliseconds), but still waits until the child is executed,
// which under load takes a second and more: it runs on a thread of its own. In the
// child: a new session, the terminal opened as its controlling terminal and standard
// streams, every other descriptor closed, the default signal dispositions and an empty
// signal mask.
int spawnChild(const ChildPlan &plan, const char *terminal, const char *folder, pid_t &pid)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened once the new session has begun, the terminal becomes the session's
    // controlling terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (folder && *folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    const int error = posix_spawn(&pid, plan.program.c_str(), &actions, &attributes,
                                  plan.argv.data(), plan.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// The threads that start children: a few, so that one start stuck on a slow disk holds
// up few others, kept so that none is made on the main thread after the first.
QThreadPool &childStartPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(4);
        keepThreadsMadeOffTheCaller(*made);
        return made;
    }();
    return *pool;
}

// Ends a child nobody will read: its terminal is hung up and it is killed and reaped.
void endChild(const StartedChild &child)
{
    if (child.pid > 0) {
        ::kill(-static_cast<pid_t>(child.pid), SIGKILL);
        ::kill(static_cast<pid_t>(child.pid), SIGKILL);
        reapWhenEnded(child.pid);
    }
    if (child.master >= 0)
        ::close(child.master);
}

// One start under way, shared by the terminal and the thread that starts the child.
// Whichever of the two comes second ends the child when the terminal went first. The
// reader of the child's output is made there too, with its thread.
struct Launch
{
    std::mutex mutex;
    std::optional<StartedChild> child;
    std::unique_ptr<PtyOutputReader> reader;
    bool abandoned = false;

    // With the mutex held.
    void endUntaken()
    {
        reader.reset();
        if (child)
            endChild(*child);
        child.reset();
    }
};

class LinuxPseudoTerminal final : public PseudoTerminal
{
public:
    LinuxPseudoTerminal(QObject *parent, ChildStarter starter)
        : PseudoTerminal(parent), m_starter(std::move(starter))
    {
        m_reapTimer.setInterval(reapInterval);
        connect(&m_reapTimer, &QTimer::timeout, this, [this] { reap(); });
        m_killTimer.setSingleShot(true);
        connect(&m_killTimer, &QTimer::timeout, this, [this] { killRemaining(); });
    }

    ~LinuxPseudoTerminal() override
    {
        if (m_launch) {
            std::lock_guard lock(m_launch->mutex);
            // A child that came and was never taken is ended here; one still to come
            // is ended by the thread that starts it.
            m_launch->endUntaken();
            m_launch->abandoned = true;
        }
        if (m_pid > 0 && !m_reaped) {
            // The child is ended for sure, but nothing waits for it to go: killed in a
            // call to a mount that does not answer, it goes only when the call returns.
            signalGroups(SIGHUP);
            signalGroups(SIGKILL);
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
            reapWhenEnded(m_pid);
        }
        closeMaster();
    }

    int start(const PseudoTerminalStart &start) override
    {
        if (m_pid > 0 || m_launch || m_reaped)
            return EBUSY;
        m_columns = start.columns;
        m_rows = start.rows;
        auto launch = std::make_shared<Launch>();
        m_launch = launch;
        const auto run = [this, launch, starter = m_starter, start] {
            StartedChild child = starter(start);
            std::lock_guard lock(launch->mutex);
            if (launch->abandoned) {
                endChild(child);
                return;
            }
            launch->child = child;
            // Under the lock the terminal is still there, and it lets go of the reader
            // before it goes; a call it never receives goes with it.
            if (child.error == 0) {
                fcntl(child.master, F_SETFL, fcntl(child.master, F_GETFL) | O_NONBLOCK);
                launch->reader = std::make_unique<PtyOutputReader>(child.master, [this] {
                    QMetaObject::invokeMethod(this, &LinuxPseudoTerminal::deliverOutput,
                                              Qt::QueuedConnection);
                });
            }
            QMetaObject::invokeMethod(this, &LinuxPseudoTerminal::takeChild, Qt::QueuedConnection);
        };
        childStartPool().start(run);
        return 0;
    }

    bool isStarting() const override { return m_launch != nullptr; }

    void write(QByteArrayView bytes) override
    {
        if ((m_master < 0 && !m_launch) || m_closing || bytes.isEmpty())
            return;
        m_pending.append(bytes);
        flushPending();
    }

    qsizetype pendingWriteSize() const override { return m_pending.size(); }

    void resize(int columns, int rows) override
    {
        m_columns = columns;
        m_rows = rows;
        if (m_master < 0)
            return;
        const winsize size = windowSize(columns, rows);
        ioctl(m_master, TIOCSWINSZ, &size);
    }

    qint64 childProcessId() const override { return m_pid; }
    int masterDescriptor() const override { return m_master; }

    bool isRunning() const override
    {
        // A start under way runs unless it was closed meanwhile: what is left of it then
        // is ended with the terminal, with nothing to wait for.
        if (m_launch)
            return !m_closing;
        if (m_pid <= 0 || m_reaped)
            return false;
        // Looks without reaping, so that a query never changes state or emits.
        siginfo_t info = {};
        if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return false;
        return info.si_pid == 0;
    }

    std::optional<qint64> foregroundProcessGroup() const override
    {
        if (m_master < 0)
            return std::nullopt;
        const pid_t group = tcgetpgrp(m_master);
        if (group < 0)
            return std::nullopt;
        return group;
    }

    void close(std::chrono::milliseconds grace) override
    {
        if (m_launch && !m_closing) {
            // Hung up as soon as it runs.
            m_closing = true;
            m_pending.clear();
            m_closeGrace = grace;
            return;
        }
        if (m_pid <= 0 || m_reaped || m_closing)
            return;
        m_closing = true;
        m_pending.clear();
        if (m_master >= 0)
            m_lastForegroundGroup = tcgetpgrp(m_master);
        signalGroups(SIGHUP);
        // Closing our side hangs the terminal up, which the kernel reports to the
        // session as well.
        closeMaster();
        m_reapTimer.setInterval(closingReapInterval);
        m_killTimer.start(grace);
    }

    std::optional<ClosingChild> letGoOfClosingChild() override
    {
        if (!m_closing || m_launch || m_pid <= 0 || m_reaped)
            return std::nullopt;
        const auto left = m_killTimer.isActive() ? m_killTimer.remainingTimeAsDuration()
                                                 : std::chrono::milliseconds(0);
        m_killTimer.stop();
        m_reapTimer.stop();
        m_reaped = true;
        return ClosingChild{m_pid, m_lastForegroundGroup > 0 ? m_lastForegroundGroup : 0,
                            std::chrono::steady_clock::now() + left};
    }

private:
    // The child the starting thread handed over, on this thread.
    void takeChild()
    {
        if (!m_launch)
            return;
        StartedChild child;
        {
            std::lock_guard lock(m_launch->mutex);
            child = m_launch->child.value_or(StartedChild{0, -1, EIO});
            m_reader = std::move(m_launch->reader);
            m_launch->child.reset();
        }
        m_launch.reset();
        if (child.error != 0) {
            // As a shell reports it: a program that cannot be run ends at once, with 127
            // when it is missing and 126 when it cannot be executed.
            PseudoTerminalExit exit;
            exit.exitCode = child.error == ENOENT ? 127 : 126;
            m_reaped = true;
            Q_EMIT exited(exit);
            return;
        }
        m_pid = child.pid;
        m_master = child.master;
        resize(m_columns, m_rows);
        // Output read before this turn may have asked for a turn that found no reader.
        QMetaObject::invokeMethod(this, &LinuxPseudoTerminal::deliverOutput, Qt::QueuedConnection);
        m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
        m_writeNotifier->setEnabled(false);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { flushPending(); });
        m_reapTimer.start();
        if (m_closing) {
            m_closing = false;
            close(m_closeGrace);
            return;
        }
        flushPending();
    }

    // One piece of what the reader read, on this thread.
    void deliverOutput()
    {
        if (!m_reader)
            return;
        PtyOutputReader::Piece piece = m_reader->take(outputPerTurn);
        if (piece.more)
            QMetaObject::invokeMethod(this, &LinuxPseudoTerminal::deliverOutput,
                                      Qt::QueuedConnection);
        if (piece.ended)
            QTimer::singleShot(0, this, [this] { reap(); });
        if (!piece.bytes.isEmpty())
            Q_EMIT bytesReceived(piece.bytes);
    }

    // Everything still to be read: the reader's pieces, then what is left in the
    // terminal.
    QByteArray drainOutput()
    {
        QByteArray received;
        if (m_reader) {
            m_reader->stop();
            for (bool more = true; more;) {
                const PtyOutputReader::Piece piece = m_reader->take(PtyOutputReader::bufferLimit);
                received += piece.bytes;
                more = piece.more;
            }
            m_reader.reset();
        }
        while (m_master >= 0) {
            const qsizetype before = received.size();
            received.resize(before + static_cast<qsizetype>(readChunk));
            const ssize_t count = ::read(m_master, received.data() + before, readChunk);
            received.resize(before + std::max<ssize_t>(count, 0));
            if (count > 0 || (count < 0 && errno == EINTR))
                continue;
            break;
        }
        return received;
    }

    // What was left at the end, a piece a turn of the event loop as while the program
    // ran (a busy main thread lets the reader get far ahead), then the exit.
    void deliverRest()
    {
        const QByteArray piece = m_rest.left(outputPerTurn);
        m_rest.remove(0, piece.size());
        if (!m_rest.isEmpty())
            QMetaObject::invokeMethod(this, &LinuxPseudoTerminal::deliverRest,
                                      Qt::QueuedConnection);
        if (!piece.isEmpty())
            Q_EMIT bytesReceived(piece);
        if (m_rest.isEmpty())
            Q_EMIT exited(m_exit);
    }

    void flushPending()
    {
        while (!m_pending.isEmpty() && m_master >= 0) {
            const ssize_t count =
                ::write(m_master, m_pending.constData(), static_cast<size_t>(m_pending.size()));
            if (count > 0) {
                m_pending.remove(0, count);
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno == EAGAIN)
                break;
            // The child is gone; what it never read is of no use to anyone.
            m_pending.clear();
        }
        if (m_writeNotifier)
            m_writeNotifier->setEnabled(!m_pending.isEmpty());
    }

    void reap()
    {
        if (m_pid <= 0 || m_reaped)
            return;
        int status = 0;
        const pid_t result = waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG);
        if (result != m_pid)
            return;
        m_reaped = true;
        m_reapTimer.stop();
        m_killTimer.stop();
        // Output written just before the end is still waiting in the terminal.
        if (!m_closing)
            m_rest = drainOutput();
        closeMaster();
        m_exit = {};
        if (WIFSIGNALED(status))
            m_exit.signalNumber = WTERMSIG(status);
        else
            m_exit.exitCode = WEXITSTATUS(status);
        deliverRest();
    }

    void killRemaining()
    {
        if (m_reaped)
            return;
        signalGroups(SIGKILL);
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        reap();
    }

    // The shell leads its own group; a job in the foreground has another one.
    void signalGroups(int signalNumber)
    {
        if (m_pid <= 0)
            return;
        ::kill(-static_cast<pid_t>(m_pid), signalNumber);
        pid_t foreground = m_lastForegroundGroup;
        if (m_master >= 0)
            foreground = tcgetpgrp(m_master);
        if (foreground > 0 && foreground != m_pid)
            ::kill(-foreground, signalNumber);
    }

    void closeMaster()
    {
        // The reader leaves the descriptor before it is closed.
        m_reader.reset();
        delete m_writeNotifier;
        m_writeNotifier = nullptr;
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    ChildStarter m_starter;
    std::shared_ptr<Launch> m_launch;
    int m_columns = 80;
    int m_rows = 24;
    std::chrono::milliseconds m_closeGrace{0};
    qint64 m_pid = 0;
    int m_master = -1;
    pid_t m_lastForegroundGroup = -1;
    bool m_reaped = false;
    bool m_closing = false;
    QByteArray m_pending;
    // What was still to be read when the child ended, and how it ended.
    QByteArray m_rest;
    PseudoTerminalExit m_exit;
    std::unique_ptr<PtyOutputReader> m_reader;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer m_reapTimer;
    QTimer m_killTimer;
};

} // namespace

StartedChild startOnPseudoTerminal(const PseudoTerminalStart &start)
{
    const ChildPlan plan = makePlan(start);
    winsize size = windowSize(start.columns, start.rows);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        return {0, -1, errno};
    fcntl(master, F_SETFD, FD_CLOEXEC);
    char terminal[64] = {};
    pid_t pid = 0;
    int error = ptsname_r(master, terminal, sizeof terminal);
    if (error == 0) {
        error = spawnChild(plan, terminal, plan.workingDirectory.c_str(), pid);
        // A folder that cannot be entered leaves the shell at the root.
        if (error != 0 && !plan.workingDirectory.empty())
            error = spawnChild(plan, terminal, "/", pid);
    }
    ::close(slave);
    if (error != 0) {
        ::close(master);
        return {0, -1, error};
    }
    return {pid, master, 0};
}

std::unique_ptr<PseudoTerminal> makePseudoTerminal(QObject *parent, ChildStarter starter)
{
    return std::make_unique<LinuxPseudoTerminal>(parent, std::move(starter));
}

} // namespace Platform
