#pragma once

namespace Platform {

// Gives the calling thread alone the nice value `niceness` (Linux keeps one per thread),
// so that long work on it gives way to the window's thread. No fake: it changes nothing
// a test can see but the scheduling.
void setThisThreadNiceness(int niceness);

} // namespace Platform
