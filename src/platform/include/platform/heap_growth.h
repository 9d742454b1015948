#pragma once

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

} // namespace Platform
