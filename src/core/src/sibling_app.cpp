#include "core/sibling_app.h"

#include "platform/desktop_apps.h"

#include <QStringList>

namespace Core::SiblingApp {

// Only the desktop entry counts: a program of the same name elsewhere on PATH may be
// something else entirely.
bool isInstalled()
{
    return Platform::isApplicationInstalled(desktopId, QString());
}

void openFolder(const QString &folder)
{
    (void)Platform::launchApplication(desktopId, QString(), {QStringLiteral("--open-dir"), folder});
}

} // namespace Core::SiblingApp
