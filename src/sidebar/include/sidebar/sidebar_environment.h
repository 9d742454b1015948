#pragma once

#include "core/disk_questions.h"
#include "core/file_drop_planner.h"
#include "sidebar/sidebar_services.h"

#include <QIcon>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace App {
class BrowserTabsModel;
}

namespace Core {
class DirectoryWatcher;
class NotificationCenter;
class FileIconCache;
class PathListStore;
class SmartFoldersStore;
class UserDefaults;
} // namespace Core

namespace Sidebar {

class DirectoryStore;
class ObsidianVaultsStore;
class SidebarDialogs;

// What a request for folders asks: the message, the confirming button and where the
// chooser opens.
struct FolderRequest
{
    QString message;
    QString prompt;
    QString startFolder;
};

// The stores and services the sidebar column works with, handed in by its window.
struct SidebarEnvironment
{
    DirectoryStore *directories = nullptr;
    App::BrowserTabsModel *tabs = nullptr;
    Core::UserDefaults *defaults = nullptr;
    Core::PathListStore *pinned = nullptr;
    Core::PathListStore *shelf = nullptr;
    Core::PathListStore *recentFiles = nullptr;
    Core::PathListStore *recentDirectories = nullptr;
    Core::SmartFoldersStore *smartFolders = nullptr;
    // Where a smart folder's row posts its search.
    Core::NotificationCenter *center = nullptr;
    ObsidianVaultsStore *vaults = nullptr;
    SidebarDialogs *dialogs = nullptr;
    // The desktop's icons of files; without it rows show no file icons.
    Core::FileIconCache *fileIcons = nullptr;
    FileMover mover;
    // What a drop of files into a folder carries out (see Core::planFolderDrop), worked out
    // by `runInBackground` off the main thread.
    Core::FileDropPlanner::Plan dropPlan;
    Core::FileDropPlanner::Runner runInBackground;
    // Where the rows ask the disk whether their paths are there: each on the threads of
    // its own device, which a mount that hangs may hold without holding up listings or
    // other disks. Without it, `runInBackground`.
    Core::DiskQuestionRunner askDisk;
    SidebarClock clock;
    // Several folders at once; empty when the user cancels.
    std::function<QStringList(QWidget *parent, const FolderRequest &request)> chooseFolders;
    // Shows a folder in the active tab; beeps for a path that is not a folder.
    std::function<void(const QString &path)> openDirectory;
    // Opens a file with its default application.
    std::function<void(const QString &path)> openFile;
    std::function<void(const QString &path)> reveal;
    // Hands a vault to the notes application.
    std::function<void(const QString &path)> openInObsidian;
    // The notes application's own icon, asked once; a null icon, or none given, shows a
    // closed book instead.
    std::function<QIcon()> obsidianAppIcon;
    std::function<bool()> isSiblingAppInstalled;
    std::function<void(const QString &path)> openInSiblingApp;
    // Makes a watcher of one folder; without it the rows learn of folders removed or
    // renamed on disk only when they are next rebuilt.
    std::function<std::unique_ptr<Core::DirectoryWatcher>()> makeFolderWatcher;
};

} // namespace Sidebar
