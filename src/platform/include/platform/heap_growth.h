#pragma once

#include <QtGlobal>

namespace Platform {

// Lets the process's heaps grow in large steps. At start many threads allocate at
// once (the listing's readers, the font list, the window), and every growth of a heap
// takes the process's address-space lock, which holds up the page faults of all other
// threads while it is held. Called first thing in main, before any thread starts.
void growHeapsInLargeSteps();

// Keeps up to `bytes` free at the top of the heap rather than giving them back to the
// system, for work that frees and takes the same memory over and over. The setting is
// the process's; it also stops the allocator from raising its thresholds by itself.
void keepFreeHeapTop(int bytes);

// Gives the memory that the heaps hold free back to the system. For a thread that has
// just freed hundreds of megabytes (a page recognised): its heap would keep them, and
// the next such work, of other sizes, would take more beside them.
void returnFreeHeapMemory();

// Has the kernel supply the pages of [start, start + size) that are not yet there, as a
// first write would, without changing what they hold; pages are whole, so the memory
// around the range may be supplied too. For memory about to be written in full (an image)
// on another thread than the one that writes it. False where the kernel could not (an
// older kernel, a range not mapped writable), which changes nothing either.
bool populateWritable(const void *start, qsizetype size);

// populateWritable for the room left at the top of the main thread's heap: the pages
// its next allocations will write. Called on another thread while the main thread is
// about to allocate much (a window being built).
void supplyHeapRoom();

} // namespace Platform
