#pragma once

#include <QByteArray>
#include <QSet>

#include <functional>

#include <sys/types.h>

namespace Tools {

// Which mounted file systems the walk for destination folders stays out of: pseudo and
// virtual ones (proc, sys, devices, control groups and the like) always, network shares
// and removable media unless the walk starts inside that very mount, because listing
// them can stall for a long time and they are not where a user's folders live.
class DestinationMounts
{
public:
    // Tells whether a block device is removable media.
    using RemovableTest = std::function<bool(dev_t device)>;

    // The mounts of this process, from /proc/self/mountinfo and the kernel's removable
    // flags.
    static DestinationMounts fromSystem();
    // The mounts of a mount table in the form of /proc/self/mountinfo.
    static DestinationMounts fromMountInfo(const QByteArray &mountInfo,
                                           const RemovableTest &isRemovable);

    // The devices whose folders a walk from a root on `rootDevice` skips.
    QSet<dev_t> skippedDevices(dev_t rootDevice) const;

private:
    QSet<dev_t> m_pseudo;
    QSet<dev_t> m_remote; // network shares and removable media
};

} // namespace Tools
