#pragma once

#include <QByteArrayView>
#include <QSet>

#include <functional>

#include <sys/types.h>

namespace Platform {

// What the mount table tells a walk about the file systems below a folder.
struct MountDevices
{
    // Pseudo and virtual file systems (proc, sys, dev, cgroup and the like): they hold
    // no user files, and reading them can block or never end.
    QSet<dev_t> pseudo;
    // Removable media and network shares: slow or absent, and not part of the disk
    // being measured unless the walk starts on them.
    QSet<dev_t> distant;
};

// Reads a table in the format of /proc/self/mountinfo. `isRemovable` tells whether the
// block device with the given major and minor numbers is removable media.
MountDevices
parseMountTable(QByteArrayView table,
                const std::function<bool(unsigned major, unsigned minor)> &isRemovable);
// The machine's table, read now.
MountDevices readMountTable();

} // namespace Platform
