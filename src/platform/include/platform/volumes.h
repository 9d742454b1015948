#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// One mounted volume as the sidebar lists it.
struct Volume
{
    QString rootPath;
    QString name;                // the volume's name; empty when it has none
    bool canEject = false;       // it can be ejected, or its drive is removable
    std::optional<bool> isLocal; // absent when unknown

    bool operator==(const Volume &) const = default;

    // The name shown: the volume's name, else the last component of its root.
    QString displayName() const;
    // "externaldrive", "internaldrive" or "network".
    QString symbolName() const;
};

// What the desktop reports about one mount, gathered before deciding whether the
// sidebar lists it.
struct MountRecord
{
    QString name;
    QString rootUri;           // "file:///media/u/STICK", "smb://host/share", ...
    QString rootPath;          // the local path of the root; empty when there is none
    bool rootIsFolder = false; // something exists at rootPath and it is a folder
    bool hasVolume = false;    // a disk, partition or disk image stands behind it
    bool isShadowed = false;   // hidden behind another mount the desktop shows instead
    bool canEject = false;     // it can be ejected, or its drive is removable
    bool canUnmount = false;
};

// The volume the sidebar shows for a mount, or none when it is not listed. A mount
// must be browsable as a local folder. Mounts without a volume are listed only when
// they reach another machine or a cloud service, either by a remote root or by a root
// inside gvfsFuseRoot (the folder where remote locations appear as local paths); the
// other ones are system and bind mounts that the desktop never shows as a place.
std::optional<Volume> volumeFromMount(const MountRecord &mount, const QString &gvfsFuseRoot);

// The mounted volumes of the desktop session: removable and external disks, disk
// images and network shares that the desktop shows to the user, never hidden system
// mounts. Changes (a mount or an unmount) are announced on the main thread.
class Volumes : public QObject
{
    Q_OBJECT
public:
    using EjectDone = std::function<void(bool ejected)>;

    using QObject::QObject;

    // May be empty while the desktop's volume services are still being asked: then the
    // first call starts asking, and volumesChanged follows once they have answered.
    virtual QList<Volume> mountedVolumes() const = 0;
    // Unmounts the volume at the root and ejects its medium where that is possible;
    // done runs later on the main thread with the outcome.
    virtual void eject(const QString &rootPath, EjectDone done) = 0;

Q_SIGNALS:
    void volumesChanged();
};

// The desktop's volumes, watched through GIO's volume monitor. Used on the main thread
// only.
std::unique_ptr<Volumes> makeDesktopVolumes();

} // namespace Platform
