/*
 * Counts the processors in the calling thread's affinity mask, at least one, and one when the mask
 * cannot be read.
 */
#include "platform/processors.h"

#include <algorithm>

#include <sched.h>

namespace Platform {

int usableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

} // namespace Platform
