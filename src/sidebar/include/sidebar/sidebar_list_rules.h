#pragma once

#include "core/registered_directory.h"
#include "sidebar/directory_store.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace App {
class BrowserTabsModel;
}

namespace Sidebar {

// The decisions of the sidebar column around the registered folders: which parts it
// shows, the "+" menu, the empty note, registering and nesting folders, removal and
// the texts of its questions. Pure rules over the stores; the column draws them.

// Which parts the column holds.
struct ColumnParts
{
    bool outlineAndSections = true; // the outline and the section group
    bool recentFolders = true;
    bool recentFiles = true;
    bool operator==(const ColumnParts &) const = default;
};
ColumnParts columnParts(bool showRecentFiles, bool recentFilesExpanded, bool showRecentDirectories);

// One item of the "+" menu at the foot of the column.
struct AddMenuItem
{
    enum class Kind
    {
        AddCategory,
        Divider,
        AddFolderTo,
        AskAgainBeforeRemoving
    };
    Kind kind;
    QString title;
    std::optional<QUuid> category;
};
QList<AddMenuItem> addMenuItems(const DirectoryStore &store, bool suppressRemovalConfirmation);

// "Use the + button below, or drop a folder here" shows while no category has a
// top-level folder.
bool showsEmptyNote(const DirectoryStore &store);

// An empty active tab (the folder launcher) is bound to the store's first registered
// folder; a tab that shows a folder stays there.
void ensureActiveTabRoot(const DirectoryStore &store, App::BrowserTabsModel &tabs);
// Registers the folders at the end of a category, then binds an empty active tab to
// the first registered folder. Whether each is a folder is asked off the main thread
// (DirectoryStore::findFolders); the registration follows the answer.
void registerFolders(DirectoryStore &store, App::BrowserTabsModel &tabs, const QStringList &folders,
                     std::optional<QUuid> category);
// Nests existing folders under a registered folder (only in the sidebar; they need not
// lie inside it on disk), once the disk has said they are folders. A direct child with
// the same path is not added twice.
void nestFolders(DirectoryStore &store, const QUuid &parent, const QStringList &folders);
// Takes the folder and everything nested under it out of the sidebar; tabs bound to a
// folder that is gone show the folder launcher.
void removeFromSidebar(DirectoryStore &store, App::BrowserTabsModel &tabs, const QUuid &id);
// Deletes a category with its folders from the sidebar and reconciles the tabs.
void deleteCategory(DirectoryStore &store, App::BrowserTabsModel &tabs, const QUuid &id);

// The removal question and what its answer keeps: "Don't ask again" is stored only
// when the user removes; a ticked box with Cancel leaves the question on.
struct RemovalAnswer
{
    bool remove = false;
    bool dontAskAgain = false;
};
bool storesSuppression(const RemovalAnswer &answer);

// Texts of the questions, filled in.
QString removalQuestion();
QString removalDetails(const Core::RegisteredDirectory &directory);
QString deleteCategoryQuestion();
// Counts only the category's top-level folders.
QString deleteCategoryDetails(const SidebarCategory &category);
QString displayNameDetails(const Core::RegisteredDirectory &directory);
QString nestFoldersMessage(const Core::RegisteredDirectory &parent);

} // namespace Sidebar
