#include "platform/freedesktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace Platform {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// A server that has not answered by then is as good as absent; D-Bus's own default
// would keep the answer pending for 25 seconds.
constexpr int probeTimeoutMs = 3000;

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject *parent) : DesktopNotifications(parent)
{
}

void FreedesktopNotifications::requestAuthorization(AuthorizationHandler handler)
{
    probe(handler);
}

void FreedesktopNotifications::refreshReadiness()
{
    probe({});
}

void FreedesktopNotifications::probe(const AuthorizationHandler &handler)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        setReadiness(NotificationReadiness::Unavailable);
        if (handler)
            QMetaObject::invokeMethod(
                this, [handler] { handler(false); }, Qt::QueuedConnection);
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, service, QStringLiteral("GetServerInformation"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, probeTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, handler](QDBusPendingCallWatcher *pending) {
                const bool answered = !pending->isError();
                pending->deleteLater();
                setReadiness(answered ? NotificationReadiness::Ready
                                      : NotificationReadiness::Unavailable);
                if (handler)
                    handler(answered);
            });
}

void FreedesktopNotifications::setReadiness(NotificationReadiness readiness)
{
    if (readiness == m_readiness)
        return;
    m_readiness = readiness;
    Q_EMIT readinessChanged();
}

} // namespace Platform
