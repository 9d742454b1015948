/*
 * Assembles a Services bundle in which each service it sets is a test double instead of the
 * desktop's implementation. Each member gets a fresh object of its own, owned through a
 * unique_ptr, so the returned bundle owns them all and two calls never share a fake.
 */
#include "platform/services.h"

#include "platform/fake_app_instance.h"
#include "platform/fake_appearance.h"
#include "platform/fake_applications.h"
#include "platform/fake_desktop_notifications.h"
#include "platform/fake_environment.h"
#include "platform/fake_extended_attributes.h"
#include "platform/fake_file_system.h"
#include "platform/fake_folder_events.h"
#include "platform/fake_input_sources.h"
#include "platform/fake_process_starter.h"
#include "platform/fake_sound.h"
#include "platform/fake_trash.h"
#include "platform/fake_volumes.h"
#include "platform/fake_workspace.h"

namespace Platform {

Services makeFakeServices()
{
    Services services;
    // Starts with no colour preference, so prefersDark falls back to the palette until a test sets
    // a scheme.
    services.appearance = std::make_unique<FakeAppearance>();
    services.notifications = std::make_unique<FakeDesktopNotifications>();
    services.launcherBadge = std::make_unique<FakeLauncherBadge>();
    services.inputSources = std::make_unique<FakeInputSources>();
    services.keyboardState = std::make_unique<FakeKeyboardState>();
    services.olderPreferences = std::make_unique<FakeOlderPreferences>();
    services.fileSystem = std::make_unique<FakeFileSystem>();
    services.trash = std::make_unique<FakeTrash>();
    services.workspace = std::make_unique<FakeWorkspace>();
    services.applications = std::make_unique<FakeApplications>();
    services.extendedAttributes = std::make_unique<FakeExtendedAttributes>();
    services.folderEvents = std::make_unique<FakeFolderEvents>();
    services.processStarter = std::make_unique<FakeProcessStarter>();
    services.environment = std::make_unique<FakeEnvironment>();
    services.sound = std::make_unique<FakeSound>();
    services.volumes = std::make_unique<FakeVolumes>();
    services.quitSignals = std::make_unique<FakeQuitSignals>();
    // With the default arguments, claim() reports the first instance and handovers are answered
    // with nothing unshown; requests are refused as missing until serve() is called.
    services.instance = std::make_unique<FakeAppInstance>();
    return services;
}

} // namespace Platform
