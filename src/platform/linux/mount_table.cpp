/*
 * Reads the kernel's mount table for the running process and answers three questions with it:
 * which devices are pseudo or "distant" (network, desktop media, removable disks), which device
 * holds a given path, and where a path leads once its symbolic links are followed without leaving
 * one device. The path-to-device lookup keeps one table in a process-wide object behind a mutex
 * and reads it again only when a poll of the open table reports a change. followLinksWithin takes
 * the device lookup as a function, so it can run on any answer source.
 */
#include "platform/mount_table.h"

#include "platform/path_codec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <mutex>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Platform {

namespace {

// A listed type or one of the fixed folders /dev, /proc and /sys makes a mount pseudo, whatever
// its source.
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
    // The trailing slash means only mounts below these folders count: "/media/usb" matches,
    // "/media" itself does not.
    return mountPoint.startsWith("/media/") || mountPoint.startsWith("/run/media/");
}

bool readsOne(const QString &path)
{
    QFile file(path);
    // False when the file is missing, unreadable or starts with anything but '1'.
    return file.open(QIODevice::ReadOnly) && file.read(1) == "1";
}

// A partition's own entry has no "removable" flag; its disk's has.
bool isRemovableBlockDevice(unsigned major, unsigned minor)
{
    // For a partition such as 8:1 the first read finds no file and the "../removable" read reaches
    // the parent disk's flag.
    const QString device = QStringLiteral("/sys/dev/block/%1:%2/").arg(major).arg(minor);
    return readsOne(device + QStringLiteral("removable")) ||
           readsOne(device + QStringLiteral("../removable"));
}

} // namespace

// The file system type is the field after the lone "-", since the optional fields before it vary
// in number; the mount point is always the fifth field.
MountDevices parseMountTable(QByteArrayView table,
                             const std::function<bool(unsigned major, unsigned minor)> &isRemovable)
{
    MountDevices devices;
    // "36 35 98:0 /root /mount/point options ... - type source options"
    for (const QByteArray &line : table.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // Blank or short lines, such as the empty piece after the final newline, are skipped.
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        // toUInt gives 0 for bad text; major 0 marks anonymous devices, which never get a
        // removable lookup below.
        const unsigned major = numbers.at(0).toUInt();
        const unsigned minor = numbers.at(1).toUInt();
        const dev_t device = makedev(major, minor);
        const QByteArray &type = fields.at(dash + 1);
        const QByteArray &mountPoint = fields.at(4);
        // Each line is judged alone, so a device mounted on several lines can land in both sets;
        // the removable lookup runs only when the type and mount point did not already decide.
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
    // An unreadable table gives empty sets, so nothing counts as pseudo or distant.
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return parseMountTable(table.readAll(), isRemovableBlockDevice);
}

} // namespace Platform

namespace Platform {

namespace {

// The table escapes a space, a tab, a newline and a backslash as three octal digits.
QByteArray unescapedMountPoint(const QByteArray &field)
{
    QByteArray path;
    path.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three octal digits can exceed 255 (up to 511); such a sequence, or a backslash too near
        // the end, is copied as plain bytes. Example: "/mnt/my\040disk" becomes "/mnt/my disk".
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                path.append(char(code));
                i += 3;
                continue;
            }
        }
        path.append(field.at(i));
    }
    return path;
}

// The machine's mount points, read again when the kernel marks the table changed (a
// mount or an unmount wakes a poll of the open table with POLLPRI).
class MountPoints
{
public:
    dev_t deviceOf(const QByteArray &path)
    {
        const std::lock_guard lock(m_mutex);
        if (tableChanged())
            reread();
        return deviceAmong(m_points, path);
    }

private:
    bool tableChanged()
    {
        // With no descriptor (first use, or an earlier open failed) every call tries to read the
        // table again.
        if (m_fd < 0)
            return true;
        pollfd watched{m_fd, POLLPRI, 0};
        // A zero timeout makes this a check that never blocks.
        return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLPRI | POLLERR)) != 0;
    }

    void reread()
    {
        if (m_fd < 0)
            m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        QByteArray table;
        char chunk[16384];
        ::lseek(m_fd, 0, SEEK_SET);
        for (;;) {
            const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            // An interrupted read is retried; an error or the end stops the loop, and whatever was
            // read so far is parsed.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            table.append(chunk, got);
        }
        // The whole list is replaced, never merged.
        m_points = parseMountPoints(table);
    }

    std::mutex m_mutex;
    // Stays open for the object's life so later polls can see changes.
    int m_fd = -1;
    QList<MountPoint> m_points;
};

} // namespace

// Unlike parseMountTable, no "-" field is needed; the mount point's escapes are undone here.
QList<MountPoint> parseMountPoints(QByteArrayView table)
{
    QList<MountPoint> points;
    for (const QByteArray &line : table.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        points.append({unescapedMountPoint(fields.at(4)),
                       makedev(numbers.at(0).toUInt(), numbers.at(1).toUInt())});
    }
    return points;
}

// Picks the longest mount point holding the path on a folder boundary: with "/" and "/home",
// "/home/a" gives the "/home" device, while "/homer" gives the "/" one. Returns 0 when none holds
// it.
dev_t deviceAmong(const QList<MountPoint> &points, QByteArrayView path)
{
    const auto holds = [path](const QByteArray &mountPoint) {
        // "/" needs its own case: the boundary test below would look at "/x"'s second character
        // and reject it.
        if (mountPoint == "/")
            return path.startsWith('/');
        return path.startsWith(mountPoint) &&
               (path.size() == mountPoint.size() || path.at(mountPoint.size()) == '/');
    };
    const MountPoint *best = nullptr;
    for (const MountPoint &mount : points)
        if (holds(mount.path) && (!best || mount.path.size() > best->path.size()))
            best = &mount;
    return best ? best->device : 0;
}

dev_t mountDeviceOf(const QString &path)
{
    // Relative paths get 0 without touching the table.
    if (!path.startsWith(u'/'))
        return 0;
    // Never destroyed: workers may ask while the process ends.
    static MountPoints *const points = new MountPoints;
    // The path's own bytes: the mount points are the kernel's bytes, and a mount whose
    // name is not UTF-8 would otherwise hold none of its paths.
    return points->deviceOf(PathCodec::encode(QDir::cleanPath(path)));
}

namespace {

enum class LinkAnswer
{
    Link,
    NoLink,
    Unknown // missing, unreadable, or not a folder on the way
};

LinkAnswer readLinkOf(const QString &path, QString &target)
{
    QByteArray bytes(PATH_MAX, Qt::Uninitialized);
    const ssize_t length =
        ::readlink(PathCodec::encode(path).constData(), bytes.data(), size_t(bytes.size()));
    if (length < 0)
        return errno == EINVAL ? LinkAnswer::NoLink : LinkAnswer::Unknown;
    bytes.truncate(length);
    target = PathCodec::decode(bytes);
    return LinkAnswer::Link;
}

QString orRoot(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("/") : path;
}

} // namespace

// Follows links one name at a time, only while each name lies on the given device; leaving the
// device, an unreadable name or 40 links ends the walk with the path reached so far.
QString followLinksWithin(const QString &path, dev_t device,
                          const std::function<dev_t(const QString &)> &deviceOf)
{
    // The system's own bound on links in one path.
    constexpr int maxLinks = 40;
    QString at = QDir::cleanPath(path);
    if (!at.startsWith(u'/'))
        return path;
    for (int links = 0; links < maxLinks && deviceOf(at) == device; ++links) {
        const QStringList names = at.split(u'/', Qt::SkipEmptyParts);
        QString done;
        qsizetype i = 0;
        // Names above the device's mount are passed without reading them as links: for "/mnt/d/x"
        // with the device on "/mnt/d", done grows to "/mnt/d" and i to 2.
        while (i < names.size() && deviceOf(orRoot(done)) != device)
            done += u'/' + names.at(i++);
        QString target;
        for (; i < names.size(); ++i) {
            const QString next = done + u'/' + names.at(i);
            if (deviceOf(next) != device)
                return at;
            const LinkAnswer answer = readLinkOf(next, target);
            if (answer == LinkAnswer::Unknown)
                return at;
            if (answer == LinkAnswer::Link)
                break;
            done = next;
        }
        // No link left among the names: the path is resolved.
        if (i == names.size())
            return at;
        // The target's ".." steps back from the link's own folder, which holds no link.
        const QString rest = names.mid(i + 1).join(u'/');
        // A relative target joins the link's folder: link "/mnt/d/a" with target "../e" and rest
        // "b/c" gives "/mnt/e/b/c", which the next round checks again.
        at = QDir::cleanPath((target.startsWith(u'/') ? target : orRoot(done) + u'/' + target) +
                             u'/' + rest);
    }
    return at;
}

} // namespace Platform
