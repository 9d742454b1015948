#pragma once

#include "core/file_list_cache.h"
#include "core/selection_store.h"
#include "core/shared_thumbnails.h"
#include "window/window_parts.h"

#include <chrono>
#include <functional>
#include <stop_token>

namespace App {
class SavedWindows;
}

namespace Core {
class AppTheme;
class FolderWatchHub;
class LocaleSettings;
class MoveDestinationStore;
class NotificationCenter;
class PathListStore;
class SmartFoldersStore;
class UserDefaults;
} // namespace Core

namespace Platform {
class Appearance;
class Applications;
class DesktopNotifications;
class ExtendedAttributes;
class FileSystem;
class InputSources;
class KeyboardState;
class LauncherBadge;
class Sound;
class Volumes;
class Trash;
class Workspace;
struct Services;
} // namespace Platform

namespace Palette {
class FolderSearcher;
class PaletteUsageStore;
} // namespace Palette

namespace Remote::Server {
class RemoteServer;
}

namespace Tools {
class CustomActionRunner;
class CustomActionsStore;
} // namespace Tools

namespace Sidebar {
class DirectoryStore;
class ObsidianVaultsStore;
class SidebarDialogs;
} // namespace Sidebar

namespace Window {

class FolderChooser;

// The time the window's delays are measured in; tests hand in a clock they move.
using WindowClock = std::function<std::chrono::steady_clock::time_point()>;

// The process-wide services and stores, made once at start-up by Application and
// handed to every window. Nothing here is owned by a window; a window keeps its own
// models (tabs, terminal sessions, undo stack) for as long as it lives.
struct AppServices
{
    // The one command bus: every menu, toolbar, palette and key posts here, and every
    // window, browser and pane observes here.
    Core::NotificationCenter *center = nullptr;
    Core::UserDefaults *defaults = nullptr;
    // The saved tabs of every window; without it (a window made on its own, in tests) a
    // window's tabs are saved as the only window's.
    App::SavedWindows *savedWindows = nullptr;
    Core::LocaleSettings *locale = nullptr;
    Core::AppTheme *theme = nullptr;
    Sidebar::DirectoryStore *directories = nullptr;
    Core::PathListStore *pinnedFiles = nullptr;
    Core::PathListStore *recentFiles = nullptr;
    Core::PathListStore *recentDirectories = nullptr;
    Core::PathListStore *shelf = nullptr;
    Core::SmartFoldersStore *smartFolders = nullptr;
    Core::MoveDestinationStore *moveDestinations = nullptr;
    // The user's shell actions, and what runs them on the browsers' selections.
    Tools::CustomActionsStore *customActions = nullptr;
    Tools::CustomActionRunner *customActionRunner = nullptr;
    Sidebar::ObsidianVaultsStore *vaults = nullptr;
    // The sidebar's questions; absent, each window asks with the toolkit's dialogs.
    Sidebar::SidebarDialogs *sidebarDialogs = nullptr;
    Platform::Appearance *appearance = nullptr;
    Platform::DesktopNotifications *notifications = nullptr;
    Platform::LauncherBadge *launcherBadge = nullptr;
    Platform::InputSources *inputSources = nullptr;
    // The file system and the desktop's file services, for the file operations, the
    // listings and the icons.
    Platform::FileSystem *fileSystem = nullptr;
    Platform::Trash *trash = nullptr;
    Platform::Workspace *workspace = nullptr;
    // The desktop's applications: which open a file, and the default of each type.
    Platform::Applications *applications = nullptr;
    Platform::ExtendedAttributes *extendedAttributes = nullptr;
    Platform::KeyboardState *keyboardState = nullptr;
    // The error sound: widgets beep where an action fails without a dialog.
    Platform::Sound *sound = nullptr;
    // The mounted volumes the sidebar lists.
    Platform::Volumes *volumes = nullptr;
    // The listings every browser lends the next one of the same folder, the items last
    // selected in any browser (the palette moves them), and where the desktop keeps the
    // thumbnails it shares between programs.
    Core::FileListCache *fileListCache = nullptr;
    Core::FileSelectionStore *selection = nullptr;
    Core::SharedThumbnailPlaces thumbnailPlaces;
    // The process's one queue of folder events, shared by every browser's watcher.
    // Absent, browsers do not watch their folders.
    Core::FolderWatchHub *folderWatchHub = nullptr;
    // The one way the application asks for folders to register: the launcher's "Add
    // Folder…" and the sidebar's. Absent, the window asks with the file dialog.
    FolderChooser *folderChooser = nullptr;
    // Absent means the steady clock.
    WindowClock clock;
    // Asked for once the application quits: the long work of every window (scans, walks,
    // listings) ends at its next entry rather than running on.
    std::stop_token quitting;
    // Remote access: each window makes its sources the server's when first shown.
    Remote::Server::RemoteServer *remoteServer = nullptr;
    // The palette's usage counts and its index of the home folder's folders, one each for
    // the process (plugInPalette).
    Palette::PaletteUsageStore *paletteUsage = nullptr;
    Palette::FolderSearcher *folderSearcher = nullptr;
    // The browser, the terminal pane and the terminal sessions of each window.
    WindowParts parts;

    WindowClock windowClock() const
    {
        return clock ? clock : WindowClock(&std::chrono::steady_clock::now);
    }
};

// What every browser of the process shares, owned beside the platform's services by
// whoever puts the services together (the application, a test's fixture): the listings
// one browser lends the next of the same folder, and the items last selected in any
// browser.
struct SharedBrowsing
{
    Core::FileListCache listings;
    Core::FileSelectionStore selection;
};

// The services every window reads from the platform, with the shared listings and
// selection and the thumbnail places: the one place they are put together, for the
// application and for the tests' windows alike. The stores, the command centre and the
// parts are the caller's to add; `platform` and `shared` outlive what is returned.
AppServices appServicesOver(const Platform::Services &platform, SharedBrowsing &shared);

} // namespace Window
