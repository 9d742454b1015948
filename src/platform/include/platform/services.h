#pragma once

#include "platform/app_instance.h"
#include "platform/appearance.h"
#include "platform/applications.h"
#include "platform/desktop_notifications.h"
#include "platform/environment.h"
#include "platform/extended_attributes.h"
#include "platform/file_system.h"
#include "platform/folder_events.h"
#include "platform/input_sources.h"
#include "platform/keyboard_state.h"
#include "platform/launcher_badge.h"
#include "platform/older_preferences.h"
#include "platform/process_starter.h"
#include "platform/quit_signals.h"
#include "platform/sound.h"
#include "platform/trash.h"
#include "platform/volumes.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>

namespace Platform {

// The operating-system services the application is built with: the desktop's for a
// real run, fakes for tests. Made once by main and handed down.
struct Services
{
    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<DesktopNotifications> notifications;
    std::unique_ptr<LauncherBadge> launcherBadge;
    std::unique_ptr<InputSources> inputSources;
    std::unique_ptr<KeyboardState> keyboardState;
    std::unique_ptr<OlderPreferences> olderPreferences;
    std::unique_ptr<FileSystem> fileSystem;
    std::unique_ptr<Trash> trash; // uses fileSystem: declared after it, so it goes first
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<Applications> applications;
    std::unique_ptr<ExtendedAttributes> extendedAttributes;
    std::unique_ptr<FolderEvents> folderEvents;
    std::unique_ptr<ProcessStarter> processStarter;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<Sound> sound;
    std::unique_ptr<Volumes> volumes;
    std::unique_ptr<AppInstance> instance;
};

// Runs a job off the calling thread.
using RunAside = std::function<void(std::function<void()> job)>;

// `background` runs the services' own work off the calling thread.
Services makeDesktopServices(const RunAside &background);
Services makeFakeServices();

} // namespace Platform
