#include "platform/heap_growth.h"

#include <malloc.h>

namespace Platform {

void growHeapsInLargeSteps()
{
    // Pages of the extra room are not touched until used, so they cost no memory.
    constexpr int step = 2 * 1024 * 1024;
    (void)::mallopt(M_TOP_PAD, step);
}

} // namespace Platform
