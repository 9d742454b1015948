#pragma once

#include "window/window_parts.h"

namespace Core {
class AppTheme;
class LocaleSettings;
class PathListStore;
class SmartFoldersStore;
class UserDefaults;
} // namespace Core

namespace Platform {
class Appearance;
class DesktopNotifications;
class ExtendedAttributes;
class FileSystem;
class InputSources;
class LauncherBadge;
class Trash;
class Workspace;
} // namespace Platform

namespace Remote::Server {
class RemoteServer;
}

namespace Sidebar {
class DirectoryStore;
}

namespace Window {

// The process-wide services and stores, made once at start-up by Application and
// handed to every window. Nothing here is owned by a window; a window keeps its own
// models (tabs, terminal sessions, undo stack) for as long as it lives.
struct AppServices
{
    Core::UserDefaults *defaults = nullptr;
    Core::LocaleSettings *locale = nullptr;
    Core::AppTheme *theme = nullptr;
    Sidebar::DirectoryStore *directories = nullptr;
    Core::PathListStore *pinnedFiles = nullptr;
    Core::PathListStore *recentFiles = nullptr;
    Core::PathListStore *recentDirectories = nullptr;
    Core::PathListStore *shelf = nullptr;
    Core::SmartFoldersStore *smartFolders = nullptr;
    Platform::Appearance *appearance = nullptr;
    Platform::DesktopNotifications *notifications = nullptr;
    Platform::LauncherBadge *launcherBadge = nullptr;
    Platform::InputSources *inputSources = nullptr;
    // The file system and the desktop's file services, for the file operations, the
    // listings and the icons.
    Platform::FileSystem *fileSystem = nullptr;
    Platform::Trash *trash = nullptr;
    Platform::Workspace *workspace = nullptr;
    Platform::ExtendedAttributes *extendedAttributes = nullptr;
    // Remote access: each window makes its sources the server's when first shown.
    Remote::Server::RemoteServer *remoteServer = nullptr;
    // The browser, the terminal pane and the terminal sessions of each window.
    WindowParts parts;
};

} // namespace Window
