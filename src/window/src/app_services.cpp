#include "window/app_services.h"

#include "platform/services.h"

namespace Window {

AppServices appServicesOver(const Platform::Services &platform, SharedBrowsing &shared)
{
    AppServices services;
    services.appearance = platform.appearance.get();
    services.notifications = platform.notifications.get();
    services.launcherBadge = platform.launcherBadge.get();
    services.inputSources = platform.inputSources.get();
    services.fileSystem = platform.fileSystem.get();
    services.trash = platform.trash.get();
    services.workspace = platform.workspace.get();
    services.applications = platform.applications.get();
    services.extendedAttributes = platform.extendedAttributes.get();
    services.keyboardState = platform.keyboardState.get();
    services.sound = platform.sound.get();
    services.volumes = platform.volumes.get();
    services.fileListCache = &shared.listings;
    services.selection = &shared.selection;
    services.thumbnailPlaces = Core::SharedThumbnailPlaces::standard();
    return services;
}

} // namespace Window
