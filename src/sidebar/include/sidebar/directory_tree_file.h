#pragma once

#include "core/background_saver.h"
#include "core/result.h"
#include "sidebar/sidebar_category.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Platform {
class FileSystem;
}

namespace Sidebar {

// The file that keeps the sidebar's tree: "directories.json" in the store's base folder,
// read once at start-up and written whole, as a file of this user's alone (0600 in a
// 0700 folder), on a thread of its own so that the window never waits for the disk. A
// file that could not be read is kept aside under a ".broken" name before the first
// write, so the user's folders are never lost to the fallback tree. Owned by the
// directory store, which is the context its results come back to.
class DirectoryTreeFile
{
public:
    // `fileSystem` reads the file; it outlives this object.
    DirectoryTreeFile(Platform::FileSystem &fileSystem, const QString &baseDir, QObject *context);

    QString path() const { return m_filePath; }

    struct Loaded
    {
        QList<SidebarCategory> categories;
        // The file was read in an older form and should be written again.
        bool rewrite = false;
        // Something was there that could not be read: the tree is the fallback one, and
        // the file is kept aside before the first save.
        bool unreadable = false;
    };
    // The tree the file holds; `fallback` makes the one category of a missing or
    // unreadable file.
    Loaded load(const std::function<SidebarCategory()> &fallback);
    // The file's bytes as load reads them, on any thread: it may wait on the disk, and
    // comes after the writes of the file that this process handed over before.
    static Core::Result<QByteArray> read(Platform::FileSystem &fileSystem, const QString &filePath);
    // The tree of bytes read so (or of the refusal to read them), as load gives it.
    Loaded loadFrom(const Core::Result<QByteArray> &read,
                    const std::function<SidebarCategory()> &fallback);
    // While the file is unread (its disk has not answered), save() writes nothing, so
    // that the fallback tree never replaces the user's.
    void setUnread(bool unread) { m_unread = unread; }
    bool isUnread() const { return m_unread; }
    // Hands the tree to the writing thread and returns at once; `done` is told on the
    // main thread how the write that took it ended, and `then` follows the write on the
    // writing thread. The writing thread first keeps an unreadable file aside; when it
    // cannot, nothing is written and `done` is told so.
    void save(const QList<SidebarCategory> &categories, Core::BackgroundSaver::Done done = {},
              Core::BackgroundSaver::Then then = {});

private:
    static Core::Result<void> keepUnreadableFileAside(const QString &filePath,
                                                      std::atomic<bool> &unreadableOnDisk);

    Platform::FileSystem &m_fileSystem;
    QString m_filePath;
    // Set on the main thread as the file is read, cleared by the writing thread once the
    // file is kept aside.
    std::shared_ptr<std::atomic<bool>> m_unreadableFileOnDisk =
        std::make_shared<std::atomic<bool>>(false);
    bool m_unread = false;
    Core::BackgroundSaver m_saver;
};

} // namespace Sidebar
