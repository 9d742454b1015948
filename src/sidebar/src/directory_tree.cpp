/*
 * Holds the category list, where each category keeps top-level registered folders and each folder
 * keeps its children to any depth. Lookups by id and removal search the whole depth, but path
 * lookup and topLevelDirectory look only at top-level folders and their direct children. Const
 * lookups return copies, while category and findDirectory return pointers into the list that stay
 * valid only until it changes.
 */
#include "sidebar/directory_tree.h"

#include "core/canonical_text.h"

#include <algorithm>
#include <functional>

namespace Sidebar {

using Core::RegisteredDirectory;

namespace {

using Directories = QList<RegisteredDirectory>;

// A depth-first search that checks each folder before its children and returns the first match;
// used for both const and mutable lists, with the pointer's constness following the list's.
template <typename List> auto *findFirst(List &directories, const QUuid &id)
{
    using Pointer = decltype(&directories[0]);
    for (auto &directory : directories) {
        if (directory.id == id)
            return &directory;
        if (Pointer found = findFirst(directory.children, id))
            return found;
    }
    // A typed null keeps both return statements of the same deduced type.
    return Pointer{nullptr};
}

// Direct members are checked before any deeper folder, at every level.
std::optional<RegisteredDirectory> removeFrom(Directories &directories, const QUuid &id)
{
    for (qsizetype i = 0; i < directories.size(); ++i) {
        if (directories[i].id == id)
            return directories.takeAt(i);
    }
    for (auto &directory : directories) {
        if (auto removed = removeFrom(directory.children, id))
            return removed;
    }
    return std::nullopt;
}

} // namespace

// Looks only at direct members, giving -1 when the id is not among them.
qsizetype DirectoryTree::indexOf(const Directories &directories, const QUuid &id)
{
    const auto it = std::find_if(directories.cbegin(), directories.cend(),
                                 [&](const RegisteredDirectory &d) { return d.id == id; });
    return it == directories.cend() ? -1 : it - directories.cbegin();
}

SidebarCategory *DirectoryTree::category(const QUuid &id)
{
    const auto it = std::find_if(m_categories.begin(), m_categories.end(),
                                 [&](const SidebarCategory &c) { return c.id == id; });
    return it == m_categories.end() ? nullptr : &*it;
}

std::optional<RegisteredDirectory> DirectoryTree::directory(const QUuid &id) const
{
    // A null id is refused at once instead of being compared against every folder.
    if (id.isNull())
        return std::nullopt;
    for (const auto &category : m_categories) {
        if (const RegisteredDirectory *found = findFirst(category.directories, id))
            return *found;
    }
    return std::nullopt;
}

std::optional<RegisteredDirectory> DirectoryTree::directoryForPath(const QString &path) const
{
    // Only top-level folders and their direct children are compared; deeper folders are not found
    // by path.
    const QString wanted = Core::standardizedPath(path);
    for (const auto &category : m_categories) {
        for (const auto &top : category.directories) {
            if (Core::isCanonicallyEqual(top.path, wanted))
                return top;
            for (const auto &child : top.children) {
                if (Core::isCanonicallyEqual(child.path, wanted))
                    return child;
            }
        }
    }
    return std::nullopt;
}

std::optional<RegisteredDirectory> DirectoryTree::firstDirectory() const
{
    // The first top-level folder of the first category that has any.
    for (const auto &category : m_categories) {
        if (!category.directories.isEmpty())
            return category.directories.first();
    }
    return std::nullopt;
}

std::optional<RegisteredDirectory> DirectoryTree::topLevelDirectory(const QUuid &containing) const
{
    for (const auto &category : m_categories) {
        for (const auto &top : category.directories) {
            // Only a top-level folder itself or one of its direct children finds it; a grandchild
            // gives nothing.
            if (top.id == containing || indexOf(top.children, containing) >= 0)
                return top;
        }
    }
    return std::nullopt;
}

// Top-level folders and unknown ids have no parent and give nothing; the recursive walk stops at
// the first folder that lists the child directly.
std::optional<QUuid> DirectoryTree::parentId(const QUuid &childId) const
{
    std::optional<QUuid> parent;
    std::function<bool(const Directories &)> walk = [&](const Directories &directories) {
        for (const auto &directory : directories) {
            if (indexOf(directory.children, childId) >= 0) {
                parent = directory.id;
                return true;
            }
            if (walk(directory.children))
                return true;
        }
        return false;
    };
    for (const auto &category : m_categories) {
        if (walk(category.directories))
            break;
    }
    return parent;
}

RegisteredDirectory *DirectoryTree::findDirectory(const QUuid &id)
{
    for (auto &category : m_categories) {
        if (RegisteredDirectory *found = findFirst(category.directories, id))
            return found;
    }
    return nullptr;
}

// Returns the removed folder with its whole subtree, or nothing when no category holds the id.
std::optional<RegisteredDirectory> DirectoryTree::removeDirectory(const QUuid &id)
{
    for (auto &category : m_categories) {
        if (auto removed = removeFrom(category.directories, id))
            return removed;
    }
    return std::nullopt;
}

} // namespace Sidebar
