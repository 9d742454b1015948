#pragma once

// Memory straight from the system, without Qt, for the line diff's tables. No fake: the
// only failure is the system having no memory to give.

#include <cstddef>

namespace Platform {

// `bytes` of zeroed memory with every page in place at once: one call to the system
// rather than a fault for each page, for a table that is written whole. Null when the
// system has none to give. Given back with releasePages.
void *allocatePopulatedPages(std::size_t bytes);
void releasePages(void *pages, std::size_t bytes);

} // namespace Platform
