#pragma once

// Memory straight from the system, without Qt, for the line diff's tables. No fake: the
// only failure is the system having no memory to give.

#include <cstddef>

namespace Platform {

// `bytes` of zeroed memory with every page in place at once: one call to the system
// rather than a fault for each page, for a table that is written whole. Null when the
// system has none to give. Given back with releasePages.
void *allocatePopulatedPages(std::size_t bytes);
// The same with no page in place yet: each comes when first touched, or with
// populatePages.
void *allocatePages(std::size_t bytes);
void releasePages(void *pages, std::size_t bytes);
// Gives pages from allocatePages or allocatePopulatedPages another size, keeping their
// contents: the system moves them where need be without copying a byte, so a buffer that
// keeps growing never holds its old and its new copy at once. Null when the system has
// no room; the old pages then stay as they were.
void *resizePages(void *pages, std::size_t bytes, std::size_t newBytes);
// Puts in place the pages of a part of a mapping about to be written, in one call rather
// than a fault for each.
void populatePages(void *from, std::size_t bytes);

// Gives the system back the pages wholly inside a buffer that is about to be freed, a
// few megabytes at a time; the buffer stays usable as memory, reading zeros there.
// Freeing a buffer of hundreds of megabytes in one step holds the process's memory map
// for a tenth of a second, and every other thread that maps or unmaps memory meanwhile,
// the main thread among them, waits; between slices they get their turn. A buffer of a
// few megabytes is left as it is: it frees quickly.
void dropPagesGradually(void *buffer, std::size_t bytes);

} // namespace Platform
