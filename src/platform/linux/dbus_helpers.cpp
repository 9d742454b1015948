#include "dbus_helpers.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace Platform::DBus {

QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<QList<QVariant>> callAndWait(const QDBusConnection &bus, const QString &service,
                                           const QString &path, const QString &interface,
                                           const QString &method, const QList<QVariant> &arguments,
                                           int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Asking must never start the service: an input method framework the user does not
    // run is not started by looking for it.
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

} // namespace Platform::DBus
