/*
 * Starts a child as the leader of a new process group with default signals, so killProcessGroup
 * can kill the whole group through its negated pid.
 */
#include "platform/process_group.h"

#include "platform/child_signals.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace Platform {

void startInNewProcessGroup(QProcess &process)
{
    setChildModifierWithDefaultSignals(process, [] { ::setpgid(0, 0); });
}

void killProcessGroup(qint64 leader)
{
    if (leader > 0)
        ::kill(-pid_t(leader), SIGKILL);
}

} // namespace Platform
