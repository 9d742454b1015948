#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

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

namespace Platform {

// A mount point and the device its files have (their st_dev), as the mount table says.
struct MountPoint
{
    QByteArray path;
    dev_t device = 0;
};
// The mount points of a table in the format of /proc/self/mountinfo.
QList<MountPoint> parseMountPoints(QByteArrayView table);
// The device of the longest of `points` that holds the absolute `path` (0: none does).
dev_t deviceAmong(const QList<MountPoint> &points, QByteArrayView path);
// The device of the mount that holds `path` (the longest mount point that is a prefix of
// it), from the mount table alone: nothing at the path is asked, so a mount that hangs
// cannot hold up the caller. 0 for a relative path. The table is read again only when
// the kernel says it changed. Any thread.
dev_t mountDeviceOf(const QString &path);

// Where the absolute `path` leads, with the symbolic links on its way resolved as far as
// the device `device` holds them: an entry is looked at (readlink) only while `deviceOf`
// (the mount table's answer, as mountDeviceOf gives it) puts it on `device`, so a mount
// elsewhere that stopped answering is never asked. Folders above the device's own mount
// point are not looked at either: the mount table names mount points by their real
// paths. Where a link leads onto another device, the path through its target, the rest
// still to resolve by whoever may wait on that device; a missing entry or a loop of
// links ends the resolution with the path as far as it got. Blocks while the device
// does: never on the main thread.
QString followLinksWithin(const QString &path, dev_t device,
                          const std::function<dev_t(const QString &)> &deviceOf);

} // namespace Platform
