#include "platform/child_signals.h"

#include "process_spawn.h"

#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Platform {

namespace {

void setDisposition(int signalNumber, void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void ignoreFileSizeSignal()
{
    setDisposition(SIGXFSZ, SIG_IGN);
}

// SIGPIPE too: the toolkit ignores it once it has started a process.
void restoreSignalsInChild()
{
    setDisposition(SIGXFSZ, SIG_DFL);
    setDisposition(SIGPIPE, SIG_DFL);
}

void setChildModifierWithDefaultSignals(QProcess &process, std::function<void()> modifier)
{
    process.setChildProcessModifier([modifier = std::move(modifier)] {
        restoreSignalsInChild();
        if (modifier)
            modifier();
    });
}

// QProcess::startDetached runs no child modifier, so the two forks are made here as it
// makes them: a middle child starts a session and the program and ends at once, so that
// the program is nobody's to wait for. The program's failed exec comes back through a
// pipe that its successful exec closes.
bool startDetachedWithDefaultSignals(const QString &program, const QStringList &arguments)
{
    const QString path =
        program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    QList<QByteArray> encoded;
    std::vector<char *> argv;
    encodeCommand(path, arguments, encoded, argv);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        restoreSignalsInChild();
        const pid_t started = ::fork();
        if (started == 0) {
            ::execve(argv[0], argv.data(), environ);
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(started < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = -1;
    if (middle > 0)
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
    int error = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return middle > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

} // namespace Platform
