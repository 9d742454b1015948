#include "platform/heap_growth.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

void returnFreeHeapMemory()
{
#ifdef __GLIBC__
    (void)::malloc_trim(0);
#endif
}

bool populateWritable(const void *start, qsizetype size)
{
#ifdef MADV_POPULATE_WRITE
    if (!start || size <= 0)
        return false;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto first = std::uintptr_t(start) & ~(page - 1);
    const auto end = std::uintptr_t(start) + std::uintptr_t(size);
    // Fails harmlessly where the kernel is older than the advice or the range is no
    // longer mapped: the pages then come on first touch as before.
    return ::madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
    Q_UNUSED(start);
    Q_UNUSED(size);
    return false;
#endif
}

void supplyHeapRoom()
{
    // The free room at the top of the heap, where the next allocations go. Should the
    // heap not end there, the range holds memory in use, which stays as it is.
    const struct mallinfo2 info = ::mallinfo2();
    const auto *end = static_cast<const char *>(::sbrk(0));
    if (end == reinterpret_cast<const char *>(-1) || info.keepcost == 0)
        return;
    populateWritable(end - info.keepcost, qsizetype(info.keepcost));
}

} // namespace Platform
