/*
 * Restarts the program once it has quit. The shell script polls the current process ID with kill
 * -0 every 0.1 seconds, and once that process is gone it execs the same executable path, quoted
 * for the shell, so the new copy replaces the shell.
 */
#include "app/relaunch.h"

#include "core/terminal_text.h"
#include "platform/process_starter.h"

#include <QCoreApplication>

namespace App {
namespace {

// About a minute: longer than any orderly quit, short enough not to linger.
constexpr int maximumChecks = 600;

} // namespace

QString relaunchScript(qint64 processId, const QString &executablePath)
{
    // After maximumChecks polls (600 × 0.1 s) the script exits with status 0 and does not
    // relaunch, so a process that never quits is never joined by a second copy.
    return QStringLiteral("i=0\nwhile kill -0 ") + QString::number(processId) +
           QStringLiteral(" 2>/dev/null; do\n  i=$((i+1))\n  [ $i -gt ") +
           QString::number(maximumChecks) +
           QStringLiteral(" ] && exit 0\n  sleep 0.1\ndone\nexec ") +
           Core::TerminalText::shellQuotedPaths({executablePath});
}

Core::Result<void> startRelaunch(Platform::ProcessStarter &starter)
{
    const QString script =
        relaunchScript(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath());
    if (!starter.startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}))
        return Core::fail(QStringLiteral("cannot start /bin/sh for the relaunch"));
    return {};
}

} // namespace App
