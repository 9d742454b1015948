#include "platform/process_group.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace Platform {

void startInNewProcessGroup(QProcess &process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void killProcessGroup(qint64 leader)
{
    if (leader > 0)
        ::kill(-pid_t(leader), SIGKILL);
}

} // namespace Platform
