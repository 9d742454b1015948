/*
 * Turns a mount record into a volume or into nothing. Shadowed mounts, mounts without a root path
 * and roots that are not folders are dropped, and of the rest only those backed by a volume or
 * found remote are kept. displayName and symbolName then derive their text from the fields set
 * here.
 */
#include "platform/volumes.h"

#include <QDir>
#include <QFileInfo>

namespace Platform {

QString Volume::displayName() const
{
    if (!name.isEmpty())
        return name;
    const QString last = QFileInfo(rootPath).fileName();
    // A root of "/" has no file name, so the root path itself is used.
    return last.isEmpty() ? rootPath : last;
}

QString Volume::symbolName() const
{
    // A locality that is not yet known counts as local.
    if (isLocal.value_or(true))
        return canEject ? QStringLiteral("externaldrive") : QStringLiteral("internaldrive");
    return QStringLiteral("network");
}

namespace {

bool isInside(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // The added slash stops "/run/user/1000/gvfs" from matching "/run/user/1000/gvfs-other".
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

bool isRemote(const MountRecord &mount, const QString &gvfsFuseRoot)
{
    const QString scheme = mount.rootUri.section(u':', 0, 0);
    const bool remoteRoot =
        !mount.rootUri.isEmpty() && scheme.compare(u"file", Qt::CaseInsensitive) != 0;
    return remoteRoot || isInside(QDir::cleanPath(mount.rootPath), QDir::cleanPath(gvfsFuseRoot));
}

} // namespace

std::optional<Volume> volumeFromMount(const MountRecord &mount, const QString &gvfsFuseRoot)
{
    if (mount.isShadowed || mount.rootPath.isEmpty() || !mount.rootIsFolder)
        return std::nullopt;
    const bool remote = isRemote(mount, gvfsFuseRoot);
    // A mount that is neither backed by a volume nor remote gives no volume.
    if (!mount.hasVolume && !remote)
        return std::nullopt;
    Volume volume;
    volume.rootPath = mount.rootPath;
    volume.name = mount.name;
    // A remote location has no medium; disconnecting it is what the eject button offers.
    volume.canEject = mount.canEject || (remote && !mount.hasVolume && mount.canUnmount);
    volume.isLocal = !remote;
    return volume;
}

} // namespace Platform
