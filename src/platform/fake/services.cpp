#include "platform/services.h"

#include "platform/fake_appearance.h"
#include "platform/fake_desktop_notifications.h"
#include "platform/fake_environment.h"
#include "platform/fake_folder_events.h"
#include "platform/fake_process_starter.h"

namespace Platform {

Services makeFakeServices()
{
    Services services;
    services.appearance = std::make_unique<FakeAppearance>();
    services.notifications = std::make_unique<FakeDesktopNotifications>();
    services.launcherBadge = std::make_unique<FakeLauncherBadge>();
    services.inputSources = std::make_unique<NullInputSources>();
    services.keyboardState = std::make_unique<FakeKeyboardState>();
    services.olderPreferences = std::make_unique<FakeOlderPreferences>();
    services.folderEvents = std::make_unique<FakeFolderEvents>();
    services.processStarter = std::make_unique<FakeProcessStarter>();
    services.environment = std::make_unique<FakeEnvironment>();
    return services;
}

} // namespace Platform
