#pragma once

#include "core/result.h"

#include <QString>

namespace Platform {
class ProcessStarter;
}

namespace App {

// The script that waits until the process with the id has exited (checking every
// 0.1 seconds, giving up after 600 checks) and then starts the executable again.
QString relaunchScript(qint64 processId, const QString &executablePath);

// Starts the relaunch script for this process with /bin/sh, detached so it outlives
// us. The caller then quits the application; on failure it beeps and keeps running.
Core::Result<void> startRelaunch(Platform::ProcessStarter &starter);

} // namespace App
