#pragma once

#include "app/context_menu.h"
#include "core/registered_directory.h"
#include "sidebar/directory_store.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace App {
class BrowserTabsModel;
}

namespace Sidebar {

// What an item of an outline menu does.
enum class OutlineCommand
{
    None,
    AddCategory,
    AddDirectory,
    RenameCategory,
    DeleteCategory,
    SetCategoryTint,
    SetCategorySymbol,
    ChooseCategoryImage,
    ResetCategoryAppearance,
    OpenInNewTab,
    RenameDirectory,
    AddChild,
    Unnest,
    Reveal,
    OpenInSiblingApp,
    CopyPath,
    Remove,
    SetTint,
    SetSymbol,
    ChooseImage,
    ResetAppearance
};

// One item of an outline context menu, as data: the outline view turns the list into a
// menu, and a chosen item back into a call of performOutlineCommand. No item is ever
// disabled or checked; an item is either there or left out.
struct MenuEntry : App::ContextMenuEntry<MenuEntry>
{
    OutlineCommand command = OutlineCommand::None;
    // The category or folder the menu was opened for.
    std::optional<QUuid> id;
    // Set on the items of the colour and symbol submenus.
    std::optional<Core::SidebarTint> tint;
    std::optional<QString> symbol;
};

// The menu below the rows: one item, "Add Category…".
QList<MenuEntry> emptyAreaMenu();
// The menu of a category row; a category the store no longer knows gets the same menu
// without "Reset Icon".
QList<MenuEntry> categoryMenu(const DirectoryStore &store, const QUuid &categoryId);
// The menu of a folder row; empty for a folder the store no longer knows.
QList<MenuEntry> directoryMenu(const DirectoryStore &store, const QUuid &directoryId,
                               bool siblingAppInstalled);

// The category whose tree holds the folder, at any depth.
std::optional<QUuid> categoryContaining(const DirectoryStore &store, const QUuid &directoryId);

// What the commands need beyond the store and the tabs: the steps that ask the user
// (handed back to the sidebar list) and the desktop. A missing one does nothing.
struct OutlineCommandHost
{
    std::function<void()> addCategory;
    std::function<void(const QUuid &category)> addDirectory;
    std::function<void(const QUuid &category)> deleteCategory;
    std::function<void(const QUuid &category)> editCategoryName;
    std::function<void(const Core::RegisteredDirectory &)> renameDirectory;
    std::function<void(const Core::RegisteredDirectory &)> addChild;
    std::function<void(const Core::RegisteredDirectory &)> remove;
    std::function<std::optional<QString>()> chooseImage;
    std::function<void(const QString &path)> reveal;
    std::function<void(const QString &path)> openInSiblingApp;
    std::function<void(const QString &text)> copyText;
};

// Carries out a chosen menu item. An id that no longer resolves does nothing.
void performOutlineCommand(const MenuEntry &entry, DirectoryStore &store,
                           App::BrowserTabsModel &tabs, const OutlineCommandHost &host);

} // namespace Sidebar
