#pragma once

#include "core/work.h"
#include "testsupport/hang_guard.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

namespace TestSupport {

// Waits until no work of the process runs off the main thread: listings, Git reads and
// searches a test started read the fakes it is about to destroy. Only the hang guard
// ends the wait, for a job a test left stuck; false then.
inline bool waitForBackgroundWork()
{
    QThreadPool::globalInstance()->waitForDone(hangGuardMs);
    const QDeadlineTimer guard(hangGuard);
    while (Core::Work::shared().busy() && !guard.hasExpired())
        QThread::yieldCurrentThread();
    return !Core::Work::shared().busy();
}

} // namespace TestSupport
