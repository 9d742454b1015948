#include "browser/git_status.h"

#include <QProcess>

namespace Browser {

namespace {

Core::Result<QByteArray> runGitProcess(const QStringList &arguments)
{
    QProcess git;
    // Standard error is read apart and never used; it must not mix into the output.
    git.setProcessChannelMode(QProcess::SeparateChannels);
    git.setStandardInputFile(QProcess::nullDevice());
    git.start(gitProgram, arguments);
    if (!git.waitForStarted())
        return Core::fail(QStringLiteral("git could not be started"));
    if (!git.waitForFinished(-1))
        return Core::fail(QStringLiteral("git did not finish"));
    const QByteArray output = git.readAllStandardOutput();
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return Core::fail(QString::fromUtf8(git.readAllStandardError()).trimmed(), git.exitCode());
    return output;
}

} // namespace

GitRunner processGitRunner()
{
    return &runGitProcess;
}

} // namespace Browser
