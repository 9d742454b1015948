#pragma once

#include <QList>
#include <QObject>
#include <QString>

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

    virtual Added addWatch(const QString &folder) = 0;
    virtual void removeWatch(int watch) = 0;

Q_SIGNALS:
    // The changes read at one time, in the order they happened.
    void changed(const QList<Platform::FolderChange> &changes);
};

// The kernel's inotify: one descriptor, opened at the first watch (and tried again at
// the next watch while it cannot be opened).
class InotifyFolderEvents final : public FolderEvents
{
    Q_OBJECT
public:
    explicit InotifyFolderEvents(QObject *parent = nullptr);
    ~InotifyFolderEvents() override;

    Added addWatch(const QString &folder) override;
    void removeWatch(int watch) override;

private:
    void readEvents();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace Platform
