/*
 * Maps, grows, prefaults and releases anonymous private read-write memory through mmap, mremap and
 * madvise. Each allocator turns MAP_FAILED into null, so callers test only for null. releasePages
 * and resizePages take the byte count the region was mapped or last resized with.
 */
#include "platform/native_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace Platform {

void *allocatePopulatedPages(std::size_t bytes)
{
    void *pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void *allocatePages(std::size_t bytes)
{
    void *pages =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void releasePages(void *pages, std::size_t bytes)
{
    ::munmap(pages, bytes);
}

void *resizePages(void *pages, std::size_t bytes, std::size_t newBytes)
{
    // MREMAP_MAYMOVE lets the kernel move the mapping, so only the returned pointer is valid after
    // success; on failure the old mapping stays as it was.
    void *moved = ::mremap(pages, bytes, newBytes, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}

void populatePages(void *from, std::size_t bytes)
{
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    // madvise needs an aligned address, so the start rounds down to a page boundary and the length
    // grows to cover the partial first page; with 4096-byte pages, from at 5000 gives start 4096.
    const auto start = reinterpret_cast<std::uintptr_t>(from) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(from) + bytes;
    if (end <= start)
        return;
    // Systems before Linux 5.14 do not know the advice; the pages then come as written.
    (void)::madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
}

void dropPagesGradually(void *buffer, std::size_t bytes)
{
    // A slice takes the system about a millisecond.
    constexpr std::uintptr_t slice = std::uintptr_t(4) << 20;
    // Buffers of up to 8 MiB are left alone; larger ones are released in 4 MiB madvise calls.
    if (bytes <= 2 * slice)
        return;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    // Only whole pages inside the buffer are dropped: the start rounds up and the end rounds down,
    // so data sharing an edge page keeps its contents; a 10 MiB buffer at 5000 with 4096-byte
    // pages drops from 8192.
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    for (std::uintptr_t at = first; at < end; at += slice)
        ::madvise(reinterpret_cast<void *>(at), std::min(slice, end - at), MADV_DONTNEED);
}

} // namespace Platform
