#include "platform/volumes.h"

#include "gio_library.h"
#include "platform/path_codec.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <future>
#include <memory>
#include <utility>

namespace Platform {

namespace {

template <typename T> struct GObjectDeleter
{
    void operator()(T *object) const
    {
        if (object)
            gio()->g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

QString takeText(char *text)
{
    QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// `fuseRootIsFolder`: whether the desktop's FUSE bridge is there, for roots inside it.
MountRecord recordOf(const GioFunctions &g, GMount *mount, const QString &fuseRoot,
                     bool fuseRootIsFolder)
{
    MountRecord record;
    record.name = takeText(g.g_mount_get_name(mount));
    record.isShadowed = g.g_mount_is_shadowed(mount) != FALSE;
    GObjectPtr<GVolume> volume(g.g_mount_get_volume(mount));
    record.hasVolume = volume != nullptr;
    GObjectPtr<GFile> root(g.g_mount_get_root(mount));
    if (root) {
        record.rootUri = takeText(g.g_file_get_uri(root.get()));
        // Remote roots have a local path only while the desktop exposes them through FUSE.
        char *path = g.g_file_get_path(root.get());
        if (path)
            record.rootPath = PathCodec::decode(path);
        g_free(path);
    }
    // The root of a mount is a folder; asking the disk would wait on it, and a network
    // share that stopped answering would freeze the window each time the list is read.
    // A root inside the FUSE bridge is there while the bridge is.
    const bool bridged = !fuseRoot.isEmpty() && record.rootPath.startsWith(fuseRoot + u'/');
    record.rootIsFolder = !record.rootPath.isEmpty() && (!bridged || fuseRootIsFolder);
    GObjectPtr<GDrive> drive(g.g_mount_get_drive(mount));
    record.canEject =
        g.g_mount_can_eject(mount) || (drive && (g.g_drive_is_removable(drive.get()) ||
                                                 g.g_drive_is_media_removable(drive.get())));
    record.canUnmount = g.g_mount_can_unmount(mount) != FALSE;
    return record;
}

// Where the desktop's FUSE bridge shows remote locations as local folders.
QString gvfsFuseRoot()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/gvfs");
}

struct EjectCall
{
    QPointer<QObject> context;
    Volumes::EjectDone done;
    bool ejecting = false;
};

void ejectFinished(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<EjectCall> call(static_cast<EjectCall *>(data));
    GError *error = nullptr;
    auto *mount = reinterpret_cast<GMount *>(source);
    const GioFunctions &g = *gio(); // loaded, as the call that finishes here needed it
    const bool ok = call->ejecting ? g.g_mount_eject_with_operation_finish(mount, result, &error)
                                   : g.g_mount_unmount_with_operation_finish(mount, result, &error);
    g_clear_error(&error);
    if (!call->context || !call->done)
        return;
    // GLib runs this in the main context, which Qt's main loop drives; queueing keeps
    // the promise even when Qt runs its own event loop instead.
    QMetaObject::invokeMethod(
        call->context, [done = std::move(call->done), ok] { done(ok); }, Qt::QueuedConnection);
}

class GioVolumes final : public Volumes
{
public:
    // Making the monitor loads GIO and asks the desktop's volume services for their
    // lists, milliseconds of loading and waiting that the caller need not spend: the
    // first ask starts it on a plain thread and gets an empty list, and volumesChanged
    // follows once the monitor is made. Loading a library holds the process's address
    // space, so the first window asks only after its first paint. The making thread has
    // no main context of its own, so the monitor reports to the default one, which this
    // thread's event loop runs, as if it had been made here.
    GioVolumes() = default;

    ~GioVolumes() override
    {
        // Waited for here, while this object is whole; a report it queued goes with it.
        if (GVolumeMonitor *made = takeMade())
            gio()->g_signal_handlers_disconnect_matched(made, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                        nullptr, this);
    }

    QList<Volume> mountedVolumes() const override
    {
        QList<Volume> result;
        GVolumeMonitor *volumeMonitor = madeMonitor();
        if (!volumeMonitor)
            return result;
        const GioFunctions &g = *gio();
        const QString fuseRoot = gvfsFuseRoot();
        // The bridge's own root is answered by the bridge itself, without the network.
        const bool fuseRootIsFolder = !fuseRoot.isEmpty() && QFileInfo(fuseRoot).isDir();
        GList *mounts = g.g_volume_monitor_get_mounts(volumeMonitor);
        for (GList *item = mounts; item; item = item->next) {
            auto *mount = static_cast<GMount *>(item->data);
            if (auto volume =
                    volumeFromMount(recordOf(g, mount, fuseRoot, fuseRootIsFolder), fuseRoot))
                result.append(*volume);
        }
        g_list_free_full(mounts, g.g_object_unref);
        return result;
    }

    void eject(const QString &rootPath, EjectDone done) override
    {
        GObjectPtr<GMount> mount = mountAt(rootPath);
        if (!mount) {
            QMetaObject::invokeMethod(
                this,
                [done = std::move(done)] {
                    if (done)
                        done(false);
                },
                Qt::QueuedConnection);
            return;
        }
        const GioFunctions &g = *gio();
        auto *call =
            new EjectCall{this, std::move(done), g.g_mount_can_eject(mount.get()) != FALSE};
        if (call->ejecting)
            g.g_mount_eject_with_operation(mount.get(), G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
                                           ejectFinished, call);
        else
            g.g_mount_unmount_with_operation(mount.get(), G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
                                             ejectFinished, call);
    }

private:
    static void mountsChanged(GVolumeMonitor *, GMount *, gpointer self)
    {
        auto *volumes = static_cast<GioVolumes *>(self);
        QMetaObject::invokeMethod(
            volumes, [volumes] { Q_EMIT volumes->volumesChanged(); }, Qt::QueuedConnection);
    }

    GObjectPtr<GMount> mountAt(const QString &rootPath) const
    {
        if (!monitor())
            return nullptr;
        const GioFunctions &g = *gio();
        GObjectPtr<GFile> file(g.g_file_new_for_path(PathCodec::encode(rootPath).constData()));
        GError *error = nullptr;
        GObjectPtr<GMount> mount(g.g_file_find_enclosing_mount(file.get(), nullptr, &error));
        g_clear_error(&error);
        if (!mount)
            return nullptr;
        // Only the volume itself, never the mount that merely contains the path.
        GObjectPtr<GFile> root(g.g_mount_get_root(mount.get()));
        if (!root || !g.g_file_equal(root.get(), file.get()))
            return nullptr;
        return mount;
    }

    // Once: without GIO, or without a monitor, the list stays empty.
    void startMaking() const
    {
        if (std::exchange(m_started, true))
            return;
        auto *self = const_cast<GioVolumes *>(this);
        m_making = std::async(std::launch::async, [self]() -> GVolumeMonitor * {
            const GioFunctions *g = gio();
            GVolumeMonitor *made = g ? g->g_volume_monitor_get() : nullptr;
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self->takeMade())
                        Q_EMIT self->volumesChanged();
                },
                Qt::QueuedConnection);
            return made;
        });
    }

    // The monitor once made, waiting for it when it is being made.
    GVolumeMonitor *takeMade() const
    {
        if (m_making.valid()) {
            m_monitor.reset(m_making.get());
            auto *self = const_cast<GioVolumes *>(this);
            if (m_monitor)
                for (const char *signal : {"mount-added", "mount-removed", "mount-changed"})
                    gio()->g_signal_connect_data(m_monitor.get(), signal,
                                                 G_CALLBACK(&GioVolumes::mountsChanged), self,
                                                 nullptr, GConnectFlags(0));
        }
        return m_monitor.get();
    }

    // The monitor if it is made by now; otherwise starts making it and gives none.
    GVolumeMonitor *madeMonitor() const
    {
        startMaking();
        if (m_making.valid() &&
            m_making.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return nullptr;
        return takeMade();
    }

    // The monitor, made now if need be, for a request that cannot wait for a report.
    GVolumeMonitor *monitor() const
    {
        startMaking();
        return takeMade();
    }

    mutable bool m_started = false;
    mutable std::future<GVolumeMonitor *> m_making;
    mutable GObjectPtr<GVolumeMonitor> m_monitor;
};

} // namespace

std::unique_ptr<Volumes> makeDesktopVolumes()
{
    return std::make_unique<GioVolumes>();
}

} // namespace Platform
