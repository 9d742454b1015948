#include "browser/git_status.h"

#include "platform/exact_process_start.h"
#include "platform/process_group.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

namespace Browser {

namespace {

// Git may start children of its own (a hook, a helper); a call past its limit takes
// them down with it, so they run in a process group of their own.
void killGroup(QProcess &process)
{
    Platform::killProcessGroup(process.processId());
    process.kill();
    process.waitForFinished(1000);
}

Core::Result<QByteArray> runGitProcess(const QString &program, const QStringList &arguments,
                                       std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    QProcess git;
    // Standard error is read apart: it must not mix into the output, and when git fails
    // it is the message of the failure.
    git.setProcessChannelMode(QProcess::SeparateChannels);
    git.setStandardInputFile(QProcess::nullDevice());
    // The folder and the paths reach git as their exact bytes: in the locale's text, a
    // name that is not UTF-8 would name another file (the one whose name holds U+FFFD).
    const std::shared_ptr<Platform::StartReport> report =
        Platform::startExactly(git, program, arguments, {}, Platform::ProcessGroup::Own);
    if (!report || !git.waitForStarted(int(std::max<qint64>(deadline.remainingTime(), 1))))
        return Core::fail(QStringLiteral("git could not be started"), 0);
    if (!git.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
        killGroup(git);
        return Core::fail(QStringLiteral("git ran past its time limit"), ETIMEDOUT);
    }
    // Git need not be installed: a program that is not there is told apart from one
    // that was slow to start.
    if (const int error = report->error())
        return Core::fail(QStringLiteral("git could not be started"),
                          error == ENOENT || error == EACCES ? gitNotStarted : error);
    const QByteArray output = git.readAllStandardOutput();
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return Core::fail(QString::fromUtf8(git.readAllStandardError()).trimmed(), git.exitCode());
    return output;
}

} // namespace

QString findGitProgram()
{
    QString path = qEnvironmentVariable("PATH");
    // What the system's shells search when PATH is not set.
    if (path.isEmpty())
        path = QStringLiteral("/usr/local/bin:/usr/bin:/bin");
    QStringList folders = path.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders.removeIf([](const QString &folder) { return !folder.startsWith(QLatin1Char('/')); });
    // With no folders the search would fall back to PATH, relative entries included.
    if (folders.isEmpty())
        return {};
    return QStandardPaths::findExecutable(QStringLiteral("git"), folders);
}

GitRunner processGitRunner(GitTimeLimits limits, const QString &program)
{
    return [limits, program](const QStringList &arguments) -> Core::Result<QByteArray> {
        const QString git = program.isEmpty() ? findGitProgram() : program;
        if (git.isEmpty())
            return Core::fail(QStringLiteral("git could not be started"), gitNotStarted);
        return runGitProcess(git, arguments,
                             isAutomaticGitCall(arguments) ? limits.automatic : limits.action);
    };
}

} // namespace Browser
