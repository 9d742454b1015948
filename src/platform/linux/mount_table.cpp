#include "platform/mount_table.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sys/sysmacros.h>

namespace Platform {

namespace {

bool isPseudoMount(const QByteArray &type, const QByteArray &mountPoint)
{
    static const QSet<QByteArray> types = {
        "proc",    "sysfs",      "devtmpfs",  "devpts",      "cgroup",   "cgroup2",    "debugfs",
        "tracefs", "securityfs", "selinuxfs", "pstore",      "efivarfs", "bpf",        "configfs",
        "fusectl", "mqueue",     "hugetlbfs", "binfmt_misc", "nsfs",     "rpc_pipefs", "autofs"};
    // Containers mount a plain tmpfs on /dev; it is still the device folder.
    return types.contains(type) || mountPoint == "/dev" || mountPoint == "/proc" ||
           mountPoint == "/sys";
}

bool isNetworkType(const QByteArray &type)
{
    static const QSet<QByteArray> types = {"nfs",           "nfs4",        "cifs",
                                           "smb3",          "smbfs",       "ncpfs",
                                           "afs",           "9p",          "ceph",
                                           "glusterfs",     "lustre",      "davfs",
                                           "fuse.sshfs",    "fuse.rclone", "fuse.gvfsd-fuse",
                                           "fuse.s3fs",     "fuse.davfs2", "fuse.glusterfs",
                                           "fuse.curlftpfs"};
    return types.contains(type);
}

// Where desktops mount what the user plugs in.
bool isMediaMountPoint(const QByteArray &mountPoint)
{
    return mountPoint.startsWith("/media/") || mountPoint.startsWith("/run/media/");
}

bool readsOne(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(1) == "1";
}

// A partition's own entry has no "removable" flag; its disk's has.
bool isRemovableBlockDevice(unsigned major, unsigned minor)
{
    const QString device = QStringLiteral("/sys/dev/block/%1:%2/").arg(major).arg(minor);
    return readsOne(device + QStringLiteral("removable")) ||
           readsOne(device + QStringLiteral("../removable"));
}

} // namespace

MountDevices parseMountTable(QByteArrayView table,
                             const std::function<bool(unsigned major, unsigned minor)> &isRemovable)
{
    MountDevices devices;
    // "36 35 98:0 /root /mount/point options ... - type source options"
    for (const QByteArray &line : table.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        const unsigned major = numbers.at(0).toUInt();
        const unsigned minor = numbers.at(1).toUInt();
        const dev_t device = makedev(major, minor);
        const QByteArray &type = fields.at(dash + 1);
        const QByteArray &mountPoint = fields.at(4);
        if (isPseudoMount(type, mountPoint))
            devices.pseudo.insert(device);
        else if (isNetworkType(type) || isMediaMountPoint(mountPoint) ||
                 (major != 0 && isRemovable(major, minor)))
            devices.distant.insert(device);
    }
    return devices;
}

MountDevices readMountTable()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return parseMountTable(table.readAll(), isRemovableBlockDevice);
}

} // namespace Platform
