/*
 * Posts the unread count to the desktop launcher as a Unity LauncherEntry Update signal on the
 * session bus, tied to the application's desktop file. Nothing is sent when the bus is not
 * connected.
 */
#include "platform/launcher_badge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace Platform {

void UnityLauncherBadge::setCount(int count)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/com/tessaline/velmora/launcher"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    // A negative count is sent as 0. Zero or less also hides the badge, so setCount(0) clears it.
    const QVariantMap properties{
        {QStringLiteral("count"), qint64(std::max(count, 0))},
        {QStringLiteral("count-visible"), count > 0},
    };
    update << QStringLiteral("application://velmora.desktop") << properties;
    bus.send(update);
}

} // namespace Platform
