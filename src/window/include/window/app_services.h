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
// models (tabs, terminal sessions, undo stack) for as long as it lives. What every
// window always needs is a reference, made by the composition root (appServicesOver)
// before any window; the pointers are what a window, or a test's window, can do
// without, each with a line on what its absence means.
struct AppServices
{
    // The one command bus: every menu, toolbar, palette and key posts here, and every
    // window, browser and pane observes here.
    Core::NotificationCenter &center;
    Core::UserDefaults &defaults;
    // The file system and the desktop's file services, for the file operations, the
    // listings and the icons.
    Platform::FileSystem &fileSystem;
    Platform::Trash &trash;
    Platform::Workspace &workspace;
    Platform::ExtendedAttributes &extendedAttributes;
    // The error sound: widgets beep where an action fails without a dialog.
    Platform::Sound &sound;
    // The listings every browser lends the next one of the same folder, and the items
    // last selected in any browser (the palette moves them).
    Core::FileListCache &fileListCache;
    Core::FileSelectionStore &selection;

    // The saved tabs of every window; without it (a window made on its own, in tests) a
    // window's tabs are saved as the only window's.
    App::SavedWindows *savedWindows = nullptr;
    // The stores: made by the start-up once the stored language is applied, after these
    // services are put together, so set afterwards. Every window of the application gets
    // them; a test sets those its windows use.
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
    // The desktop's other services: always there in the application (appServicesOver);
    // pointers so that a test can put its own in (a keyboard, input sources).
    Platform::Appearance *appearance = nullptr;
    Platform::DesktopNotifications *notifications = nullptr;
    Platform::LauncherBadge *launcherBadge = nullptr;
    Platform::InputSources *inputSources = nullptr;
    // The desktop's applications: which open a file, and the default of each type.
    Platform::Applications *applications = nullptr;
    Platform::KeyboardState *keyboardState = nullptr;
    // The mounted volumes the sidebar lists.
    Platform::Volumes *volumes = nullptr;
    // Where the desktop keeps the thumbnails it shares between programs.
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

// The services every window reads from the platform, with the command centre, the
// settings, the shared listings and selection and the thumbnail places: the one place
// they are put together, for the application and for the tests' windows alike. The
// platform's file system, trash, workspace, extended attributes and sound must be there.
// The stores and the parts are the caller's to add; everything handed in outlives what
// is returned.
AppServices appServicesOver(const Platform::Services &platform, SharedBrowsing &shared,
                            Core::NotificationCenter &center, Core::UserDefaults &defaults);

} // namespace Window
