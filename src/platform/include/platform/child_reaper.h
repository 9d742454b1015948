#pragma once

#include <QtGlobal>

#include <chrono>
#include <vector>

namespace Platform {

// Reaps a child of this process once it has ended, without waiting for it. A killed
// child may take long to go: one stuck in a call to a mount that does not answer goes
// only when the call returns, and nothing of ours may wait for that. A child that has
// ended is reaped at once; one still running is watched by one thread of the process,
// which reaps it when it ends. A process that is not our child is left alone.
void reapWhenEnded(qint64 pid);

// A child that was hung up and given until `killAt` to end, and the group of the job it
// ran in the foreground (0 when none).
struct ClosingChild
{
    qint64 pid = 0;
    qint64 foregroundGroup = 0;
    std::chrono::steady_clock::time_point killAt;
};

// For quitting: hands the children to a small process that outlives this one and holds
// none of its descriptors. At each child's time it kills the child's process group and
// its foreground job's group, each only while the process that leads the group still
// runs (watched through a descriptor taken before, so a process id used again by
// another program is never hit); a child that ends first is left alone. Returns at
// once. Meanwhile this process reaps the children that end.
void killWhenGraceEnds(const std::vector<ClosingChild> &children);

} // namespace Platform
