#include "sidebar/directory_store.h"

#include <memory>
#include <optional>

namespace Sidebar {

using Core::RegisteredDirectory;

namespace {

// Edits the appearance of a folder or a category; the icon file that it no longer
// names, if any, for going once the tree is saved.
template <typename Owner>
std::optional<QString> editedIcon(Owner &owner, const std::function<void(Owner &)> &edit)
{
    const std::optional<QString> before = owner.customIconFile;
    edit(owner);
    return owner.customIconFile != before ? before : std::nullopt;
}

} // namespace

// Every appearance edit follows one order: a new icon file is complete on disk before
// any record names it, and a replaced file goes only after the tree that no longer
// names it has been saved. A failure at any step leaves the file on disk consistent.

bool DirectoryStore::editDirectoryAppearance(const QUuid &directoryId,
                                             const std::function<void(RegisteredDirectory &)> &edit)
{
    RegisteredDirectory *found = m_tree.findDirectory(directoryId);
    if (!found)
        return false;
    const auto replaced = std::make_shared<std::optional<QString>>();
    change([&] { *replaced = editedIcon(*found, edit); },
           [icons = m_icons, replaced] { icons.remove(*replaced); });
    return true;
}

bool DirectoryStore::editCategoryAppearance(const QUuid &id,
                                            const std::function<void(SidebarCategory &)> &edit)
{
    SidebarCategory *found = m_tree.category(id);
    if (!found)
        return false;
    const auto replaced = std::make_shared<std::optional<QString>>();
    change([&] { *replaced = editedIcon(*found, edit); },
           [icons = m_icons, replaced] { icons.remove(*replaced); });
    return true;
}

void DirectoryStore::setTint(const QUuid &directoryId, std::optional<Core::SidebarTint> tint)
{
    editDirectoryAppearance(directoryId, [&](RegisteredDirectory &d) { d.tint = tint; });
}

void DirectoryStore::setSymbol(const QUuid &directoryId, std::optional<QString> symbolName)
{
    editDirectoryAppearance(directoryId, [&](RegisteredDirectory &d) {
        d.symbolName = symbolName;
        d.customIconFile.reset();
    });
}

bool DirectoryStore::setCustomIcon(const QString &imagePath, const QUuid &directoryId,
                                   IconDone done)
{
    if (!directory(directoryId))
        return false;
    writeIcon(imagePath, directoryId, IconFolder::Owner::Directory,
              [this, directoryId, done = std::move(done)](const std::optional<QString> &name) {
                  const bool set = name && editDirectoryAppearance(directoryId, [&](auto &d) {
                                       d.customIconFile = name;
                                       d.symbolName.reset();
                                   });
                  // The folder went while its icon was written.
                  if (name && !set)
                      m_icons.remove(name);
                  if (done)
                      done(set);
              });
    return true;
}

void DirectoryStore::resetAppearance(const QUuid &directoryId)
{
    editDirectoryAppearance(directoryId, [](RegisteredDirectory &d) {
        d.tint.reset();
        d.symbolName.reset();
        d.customIconFile.reset();
    });
}

void DirectoryStore::setCategoryTint(const QUuid &id, std::optional<Core::SidebarTint> tint)
{
    editCategoryAppearance(id, [&](SidebarCategory &c) { c.tint = tint; });
}

void DirectoryStore::setCategorySymbol(const QUuid &id, std::optional<QString> symbolName)
{
    editCategoryAppearance(id, [&](SidebarCategory &c) {
        c.symbolName = symbolName;
        c.customIconFile.reset();
    });
}

bool DirectoryStore::setCategoryCustomIcon(const QUuid &id, const QString &imagePath, IconDone done)
{
    if (!m_tree.category(id))
        return false;
    writeIcon(imagePath, id, IconFolder::Owner::Category,
              [this, id, done = std::move(done)](const std::optional<QString> &name) {
                  const bool set = name && editCategoryAppearance(id, [&](SidebarCategory &c) {
                                       c.customIconFile = name;
                                       c.symbolName.reset();
                                   });
                  if (name && !set)
                      m_icons.remove(name);
                  if (done)
                      done(set);
              });
    return true;
}

void DirectoryStore::resetCategoryAppearance(const QUuid &id)
{
    editCategoryAppearance(id, [](SidebarCategory &c) {
        c.tint.reset();
        c.symbolName.reset();
        c.customIconFile.reset();
    });
}

} // namespace Sidebar
