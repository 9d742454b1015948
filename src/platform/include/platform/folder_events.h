#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Platform {

// One thing that happened to a watched folder.
struct FolderChange
{
    enum class Kind
    {
        Entries,       // an entry was added, removed or renamed
        FolderMoved,   // the folder itself got another name or place; the watch stays
        FolderRemoved, // the folder itself was removed, or its file system unmounted
        WatchEnded,    // the watch is gone; nothing more comes for it
        EventsLost     // the queue overflowed: every watched folder may have changed
    };

    int watch = -1; // -1 with EventsLost, which concerns every watch
    Kind kind = Kind::Entries;

    bool operator==(const FolderChange &) const = default;
};

// Changes of the entries of watched folders (not of their contents), from one kernel
// queue for the whole process: a user may open only about 128 such queues in all,
// shared with every other program, while a queue holds thousands of watches. Adding a
// folder that is already watched gives its watch again, as the kernel does for one
// folder; who uses a watch is counted by the caller, which removes it once.
// The process makes one and hands it to whoever watches folders.
class FolderEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    struct Added
    {
        int watch = -1;
        int error = 0; // errno when no watch was added: ENOSPC at the per-user watch
                       // limit, EMFILE when no queue could be opened, ENOENT, ENOTDIR...
    };

    // Adds a watch for a folder. The kernel looks the folder up, which may wait on its
    // disk, so the adder may be called on any thread, and it keeps what it uses: it may
    // still run after this object is gone. Get it on this object's thread.
    using WatchAdder = std::function<Added(const QString &folder)>;
    virtual WatchAdder watchAdder() = 0;
    // Adds a watch at once, on the calling thread.
    Added addWatch(const QString &folder) { return watchAdder()(folder); }
    virtual void removeWatch(int watch) = 0;

Q_SIGNALS:
    // The changes read at one time, in the order they happened.
    void changed(const QList<Platform::FolderChange> &changes);
};

// The kernel's inotify: one descriptor, opened at the first watch (and tried again at
// the next watch while it cannot be opened). The descriptor is closed when this object
// and every adder it gave are gone.
class InotifyFolderEvents final : public FolderEvents
{
    Q_OBJECT
public:
    explicit InotifyFolderEvents(QObject *parent = nullptr);
    ~InotifyFolderEvents() override;

    WatchAdder watchAdder() override;
    void removeWatch(int watch) override;

    struct Queue;

private:
    void readEvents();

    std::shared_ptr<Queue> m_queue;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace Platform
