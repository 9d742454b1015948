#include "app/app_info.h"

#include <QGuiApplication>

namespace App {

QString appDisplayName(const QString &displayName, const QString &name)
{
    if (!displayName.isEmpty())
        return displayName;
    if (!name.isEmpty())
        return name;
    return QStringLiteral("Velmora");
}

QString appDisplayName()
{
    // QGuiApplication falls back to the application name when no display name is set.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    return appDisplayName(gui ? QGuiApplication::applicationDisplayName() : QString(),
                          QCoreApplication::applicationName());
}

} // namespace App
