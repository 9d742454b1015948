#include "platform/services.h"

#include "platform/freedesktop_notifications.h"
#include "platform/portal_appearance.h"

#include <QDBusConnection>

namespace Platform {

Services makeDesktopServices(const RunAside &background)
{
    // Connecting to the session bus takes a few milliseconds of waiting on the bus: a
    // worker connects while this thread makes the services that need no bus, and those
    // that use the bus come last.
    background([] { (void)QDBusConnection::sessionBus(); });
    Services services;
    services.keyboardState = std::make_unique<X11KeyboardState>();
    services.olderPreferences = std::make_unique<NoOlderPreferences>();
    services.fileSystem = makeLocalFileSystem();
    services.trash = makeDesktopTrash(*services.fileSystem);
    services.workspace = makeDesktopWorkspace();
    services.applications = makeDesktopApplications();
    services.extendedAttributes = makeLinuxExtendedAttributes();
    services.folderEvents = std::make_unique<InotifyFolderEvents>();
    services.processStarter = std::make_unique<DetachedProcessStarter>();
    services.environment = std::make_unique<ProcessEnvironment>();
    services.sound = makeDesktopSound();
    services.volumes = makeDesktopVolumes();
    services.quitSignals = std::make_unique<LinuxQuitSignals>();
    services.appearance = std::make_unique<PortalAppearance>();
    services.notifications = std::make_unique<FreedesktopNotifications>();
    services.launcherBadge = std::make_unique<UnityLauncherBadge>();
    services.inputSources = makeDesktopInputSources();
    services.instance = makeSessionAppInstance();
    return services;
}

} // namespace Platform
