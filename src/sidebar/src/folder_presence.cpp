#include "sidebar/folder_presence.h"

#include "core/folder_watcher.h"
#include "core/url_path.h"

#include <QSet>

namespace Sidebar {

FolderPresence::FolderPresence(MakeWatcher makeWatcher, QObject *parent)
    : QObject(parent), m_makeWatcher(std::move(makeWatcher))
{
}

void FolderPresence::watch(const QStringList &folders)
{
    if (!m_makeWatcher)
        return;
    QSet<QString> wanted;
    for (const QString &folder : folders)
        wanted.insert(Core::UrlPath::standardized(folder));
    m_watchers.removeIf([&](const auto &entry) {
        if (wanted.contains(entry.key()))
            return false;
        entry.value()->stop();
        entry.value()->disconnect(this);
        entry.value()->deleteLater();
        return true;
    });
    for (const QString &path : std::as_const(wanted)) {
        Core::DirectoryWatcher *&watcher = m_watchers[path];
        if (!watcher) {
            watcher = m_makeWatcher().release();
            watcher->setParent(this);
            // The views that show the folder watch it themselves; a second reload of
            // theirs for each change here would be work for nothing.
            watcher->setAnnouncements(Core::DirectoryWatcher::Announcements::MovesOnly);
            connect(watcher, &Core::DirectoryWatcher::folderChanged, this,
                    &FolderPresence::folderChanged);
            // The folder may have gone between the last look at it and the watch's add,
            // which then finds it missing: it is looked at again.
            connect(watcher, &Core::DirectoryWatcher::watchRefused, this,
                    [this, path] { Q_EMIT folderChanged(path); });
        }
        // A folder that cannot be watched (it is missing) is simply not reported on.
        if (!watcher->isWatching())
            (void)watcher->watch(path);
    }
}

QStringList FolderPresence::watchedFolders() const
{
    QStringList paths;
    for (auto it = m_watchers.cbegin(); it != m_watchers.cend(); ++it) {
        if (it.value()->isWatching())
            paths.append(it.key());
    }
    paths.sort();
    return paths;
}

} // namespace Sidebar
