#pragma once

namespace Platform {

// How many processors this process may run on (its affinity, not the machine's count),
// at least 1: the number of threads worth starting for work that keeps each busy.
int usableProcessorCount();

} // namespace Platform
