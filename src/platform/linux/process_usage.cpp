/*
 * Samples the process's monotonic clock in nanoseconds, its processor time in milliseconds, and
 * its peak resident size, which getrusage gives in kibibytes on Linux.
 */
#include "platform/process_usage.h"

#include <sys/resource.h>
#include <time.h>

namespace Platform {

namespace {

double milliseconds(const timespec &time)
{
    // 2 s and 500000 ns give 2000.5 ms.
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

} // namespace

ProcessUsage processUsage()
{
    ProcessUsage usage;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    usage.monotonicNs = qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
    timespec processor{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processor);
    usage.processorMs = milliseconds(processor);
    rusage resources{};
    if (::getrusage(RUSAGE_SELF, &resources) == 0)
        usage.peakKiB = resources.ru_maxrss;
    return usage;
}

} // namespace Platform
