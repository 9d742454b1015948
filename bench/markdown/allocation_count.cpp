// Counts the bytes the driver asks the heap for, all allocations added up (growth of a
// buffer counts its new size again), and prints the sum to standard error at exit. Linked
// into a copy of the driver only, so the timed driver runs with the plain allocator.

#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

namespace {
size_t allocatedBytes = 0;
size_t allocations = 0;
} // namespace

void *malloc(size_t size)
{
    allocatedBytes += size;
    ++allocations;
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    allocatedBytes += count * size;
    ++allocations;
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size)
{
    allocatedBytes += size;
    ++allocations;
    return __libc_realloc(pointer, size);
}

void *memalign(size_t alignment, size_t size)
{
    allocatedBytes += size;
    ++allocations;
    return __libc_memalign(alignment, size);
}
}

namespace {
struct Report
{
    ~Report()
    {
        std::fprintf(stderr, "allocated %zu bytes in %zu allocations\n", allocatedBytes,
                     allocations);
    }
} report;
} // namespace
