#include "platform/heap_growth.h"

#include <malloc.h>

namespace Platform {

void growHeapsInLargeSteps()
{
    // Pages of the extra room are not touched until used, so they cost no memory.
    constexpr int step = 2 * 1024 * 1024;
    (void)::mallopt(M_TOP_PAD, step);
}

void keepFreeHeapTop(int bytes)
{
#ifdef __GLIBC__
    (void)::mallopt(M_TRIM_THRESHOLD, bytes);
#else
    (void)bytes;
#endif
}

} // namespace Platform
