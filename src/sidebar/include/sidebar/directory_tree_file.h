#pragma once

#include "core/result.h"
#include "sidebar/sidebar_category.h"

#include <QList>
#include <QString>

#include <functional>

namespace Sidebar {

// The file that keeps the sidebar's tree: "directories.json" in the store's base folder,
// read once at start-up and written whole, as a file of this user's alone (0600 in a
// 0700 folder). A file that could not be read is kept aside under a ".broken" name
// before the first write, so the user's folders are never lost to the fallback tree.
// Owned by the directory store.
class DirectoryTreeFile
{
public:
    explicit DirectoryTreeFile(const QString &baseDir);

    QString path() const { return m_filePath; }

    struct Loaded
    {
        QList<SidebarCategory> categories;
        // The file was read in an older form and should be written again.
        bool rewrite = false;
    };
    // The tree the file holds; `fallback` makes the one category of a missing or
    // unreadable file.
    Loaded load(const std::function<SidebarCategory()> &fallback);
    // Writes the tree; when an unreadable file cannot be kept aside, nothing is written.
    Core::Result<void> save(const QList<SidebarCategory> &categories);

private:
    Core::Result<void> keepUnreadableFileAside();

    QString m_baseDir;
    QString m_filePath;
    bool m_unreadableFileOnDisk = false;
};

} // namespace Sidebar
