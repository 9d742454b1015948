#pragma once

#include <QtGlobal>

namespace Platform {

// What the process has used up to now: the monotonic clock (the one a parent process
// reads when it starts a child), the processor time of all its threads and the most
// memory it has held.
struct ProcessUsage
{
    qint64 monotonicNs = 0;
    double processorMs = 0;
    qint64 peakKiB = 0;
};

ProcessUsage processUsage();

} // namespace Platform
