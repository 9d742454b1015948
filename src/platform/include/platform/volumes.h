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

// The mounted volumes of the desktop session: removable and external disks, disk
// images and network shares that the desktop shows to the user, never hidden system
// mounts. Changes (a mount or an unmount) are announced on the main thread.
class Volumes : public QObject
{
    Q_OBJECT
public:
    using EjectDone = std::function<void(bool ejected)>;

    using QObject::QObject;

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
