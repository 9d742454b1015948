#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace Core {
class DirectoryWatcher;
}

namespace Sidebar {

// Watches the folders the sidebar shows (registered folders, recent folders), so that
// a folder removed or renamed on disk is seen when the file system reports it rather
// than at the next repaint. One directory watcher a folder, made by the window: the
// watcher finds a folder renamed inside its parent again and announces the move, which
// the stores follow. Owned by the sidebar view.
class FolderPresence : public QObject
{
    Q_OBJECT
public:
    using MakeWatcher = std::function<std::unique_ptr<Core::DirectoryWatcher>()>;

    // Without a way to make watchers nothing is watched.
    explicit FolderPresence(MakeWatcher makeWatcher, QObject *parent = nullptr);

    // Watches exactly these folders. A folder already watched keeps its watcher (and
    // its pending report); one whose watch ended, or that could not be watched, is
    // tried again, so a folder that comes back is seen.
    void watch(const QStringList &folders);
    QStringList watchedFolders() const;

Q_SIGNALS:
    // A watched folder, or what it holds, changed on disk: it may be gone now.
    void folderChanged(const QString &path);

private:
    MakeWatcher m_makeWatcher;
    // Children of this object; one that is let go is deleted later, since it may be
    // the one whose report led here.
    QHash<QString, Core::DirectoryWatcher *> m_watchers;
};

} // namespace Sidebar
