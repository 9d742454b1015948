#pragma once

#include "sidebar/sidebar_category.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Sidebar {

// The sidebar's tree of categories and registered folders in memory. Lookups walk it in
// sidebar order (categories, then each top-level folder before its children, depth
// first) and give the first match. Owned by the directory store, which saves and
// announces every edit.
class DirectoryTree
{
public:
    QList<SidebarCategory> &categories() { return m_categories; }
    const QList<SidebarCategory> &categories() const { return m_categories; }

    std::optional<Core::RegisteredDirectory> directory(const QUuid &id) const;
    std::optional<Core::RegisteredDirectory> directoryForPath(const QString &path) const;
    std::optional<Core::RegisteredDirectory> firstDirectory() const;
    std::optional<Core::RegisteredDirectory> topLevelDirectory(const QUuid &containing) const;
    std::optional<QUuid> parentId(const QUuid &childId) const;

    // The first folder or category with the id, to edit in place; null when none.
    Core::RegisteredDirectory *findDirectory(const QUuid &id);
    SidebarCategory *category(const QUuid &id);
    // Takes the folder and its subtree out of the tree.
    std::optional<Core::RegisteredDirectory> removeDirectory(const QUuid &id);

    // The position of the folder among `directories`, or -1.
    static qsizetype indexOf(const QList<Core::RegisteredDirectory> &directories, const QUuid &id);

private:
    QList<SidebarCategory> m_categories;
};

} // namespace Sidebar
