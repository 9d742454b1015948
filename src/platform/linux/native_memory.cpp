#include "platform/native_memory.h"

#include <sys/mman.h>

namespace Platform {

void *allocatePopulatedPages(std::size_t bytes)
{
    void *pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void releasePages(void *pages, std::size_t bytes)
{
    ::munmap(pages, bytes);
}

} // namespace Platform
