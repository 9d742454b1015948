/*
 * Gathers the platform's services, the shared browsing state, the notification center and the user
 * defaults into the one AppServices value that the windows are handed.
 */
#include "window/app_services.h"

#include "platform/services.h"

namespace Window {

AppServices appServicesOver(const Platform::Services &platform, SharedBrowsing &shared,
                            Core::NotificationCenter &center, Core::UserDefaults &defaults)
{
    // These five are required: they are dereferenced into references just below, so a null one
    // would be dereferenced.
    Q_ASSERT(platform.fileSystem && platform.trash && platform.workspace &&
             platform.extendedAttributes && platform.sound);
    AppServices services{.center = center,
                         .defaults = defaults,
                         .fileSystem = *platform.fileSystem,
                         .trash = *platform.trash,
                         .workspace = *platform.workspace,
                         .extendedAttributes = *platform.extendedAttributes,
                         .sound = *platform.sound,
                         .fileListCache = shared.listings,
                         .selection = shared.selection};
    // The optional services are copied as non-owning raw pointers, null when the platform has
    // none, so each one's user must check for null and `platform` must outlive the returned
    // services.
    services.appearance = platform.appearance.get();
    services.notifications = platform.notifications.get();
    services.launcherBadge = platform.launcherBadge.get();
    services.inputSources = platform.inputSources.get();
    services.applications = platform.applications.get();
    services.keyboardState = platform.keyboardState.get();
    services.volumes = platform.volumes.get();
    services.thumbnailPlaces = Core::SharedThumbnailPlaces::standard();
    return services;
}

} // namespace Window
