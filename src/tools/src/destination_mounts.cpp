/*
 * Reads the kernel's mount table and sorts the devices it lists into pseudo file systems and
 * remote or removable ones, so that a folder walk can skip them. fromSystem reads
 * /proc/self/mountinfo and passes a sysfs-based removable test to fromMountInfo, which parses each
 * line. skippedDevices combines both sets but keeps the walk's own root device when it is only
 * remote or removable.
 */
#include "tools/destination_mounts.h"

#include <QFile>
#include <QList>
#include <QString>

#include <sys/sysmacros.h>

namespace Tools {
namespace {

bool isPseudoType(const QByteArray &type)
{
    static const QSet<QByteArray> types = {
        "proc",    "sysfs",      "devtmpfs",   "devpts",     "cgroup",    "cgroup2",
        "debugfs", "tracefs",    "securityfs", "selinuxfs",  "pstore",    "efivarfs",
        "bpf",     "configfs",   "fusectl",    "mqueue",     "hugetlbfs", "binfmt_misc",
        "nsfs",    "rpc_pipefs", "autofs",     "fuse.portal"};
    return types.contains(type);
}

bool isNetworkType(const QByteArray &type)
{
    static const QSet<QByteArray> types = {"nfs",         "nfs4",
                                           "cifs",        "smb3",
                                           "smbfs",       "ncpfs",
                                           "afs",         "ceph",
                                           "glusterfs",   "lustre",
                                           "davfs",       "9p",
                                           "fuse.sshfs",  "fuse.gvfsd-fuse",
                                           "fuse.rclone", "fuse.s3fs",
                                           "fuse.davfs2", "fuse.glusterfs",
                                           "fuse.cephfs"};
    return types.contains(type);
}

// The desktop mounts the media a user plugs in below these folders.
bool isMediaMountPoint(const QByteArray &mountPoint)
{
    return mountPoint.startsWith("/media/") || mountPoint.startsWith("/run/media/");
}

// The kernel marks removable drives; a partition's flag is its disk's.
bool isRemovableBlockDevice(dev_t device)
{
    // Tries the device's own flag, then its parent folder's. If neither can be opened, or the
    // content is not "1", the device counts as not removable.
    const QString base =
        QStringLiteral("/sys/dev/block/%1:%2/").arg(major(device)).arg(minor(device));
    const QStringList flags = {base + QStringLiteral("removable"),
                               base + QStringLiteral("../removable")};
    for (const QString &flag : flags) {
        QFile file(flag);
        if (file.open(QIODevice::ReadOnly))
            return file.read(8).trimmed() == "1";
    }
    return false;
}

} // namespace

DestinationMounts DestinationMounts::fromSystem()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    // Without a readable table no device is skipped.
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return fromMountInfo(table.readAll(), isRemovableBlockDevice);
}

DestinationMounts DestinationMounts::fromMountInfo(const QByteArray &mountInfo,
                                                   const RemovableTest &isRemovable)
{
    DestinationMounts mounts;
    // "36 35 98:0 /root /mount/point options [optional fields] - type source options"
    for (const QByteArray &line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // A line needs the fields up to the mount point before the "-" separator, plus a type and
        // a source after it; any other line is ignored.
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        bool majorOk = false;
        bool minorOk = false;
        // The major:minor field must hold exactly two unsigned numbers; "8:1" gives the device
        // with major 8 and minor 1.
        const dev_t device =
            makedev(numbers.value(0).toUInt(&majorOk), numbers.value(1).toUInt(&minorOk));
        if (numbers.size() != 2 || !majorOk || !minorOk)
            continue;
        // Pseudo types and mount points are checked first, so a device matching both kinds goes
        // only into m_pseudo.
        const QByteArray &type = fields.at(dash + 1);
        const QByteArray &mountPoint = fields.at(4);
        // Only mounts whose source is a /dev/ path are asked whether they are removable, and only
        // when a test was given.
        const bool blockDevice = fields.at(dash + 2).startsWith("/dev/");
        // Containers mount a plain tmpfs on /dev; it is still the device folder.
        if (isPseudoType(type) || mountPoint == "/dev" || mountPoint == "/proc" ||
            mountPoint == "/sys")
            mounts.m_pseudo.insert(device);
        else if (isNetworkType(type) || isMediaMountPoint(mountPoint) ||
                 (blockDevice && isRemovable && isRemovable(device)))
            mounts.m_remote.insert(device);
    }
    return mounts;
}

QSet<dev_t> DestinationMounts::skippedDevices(dev_t rootDevice) const
{
    // Pseudo devices are always skipped, the root's included; remote or removable ones only when
    // they are not the root's device.
    QSet<dev_t> skipped = m_pseudo;
    for (const dev_t device : m_remote)
        if (device != rootDevice)
            skipped.insert(device);
    return skipped;
}

} // namespace Tools
