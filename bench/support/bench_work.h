#pragma once

#include "core/work.h"

#include <QThread>

namespace Bench {

// Waits until no work of the process runs off the main thread: what a round started
// ends before the next begins, and before the services it reads go.
inline void waitForWork()
{
    while (Core::Work::shared().busy())
        QThread::yieldCurrentThread();
}

} // namespace Bench
