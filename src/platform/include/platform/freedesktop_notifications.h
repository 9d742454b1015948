#pragma once

#include "platform/desktop_notifications.h"

#include <QSet>

// The bus message type stays out of the interface so that users of the platform layer
// need not see Qt D-Bus.
class QDBusMessage;

namespace Platform {

// org.freedesktop.Notifications on the session bus. "Ready" once the server answers
// GetServerInformation; without a bus or a server "Unavailable", never a crash.
// A click counts only when it comes from the server that showed the notice and names
// a notice this process showed and has not seen closed: any program on the bus can
// send the signal.
class FreedesktopNotifications final : public DesktopNotifications
{
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject *parent = nullptr);

    NotificationReadiness readiness() const override { return m_readiness; }
    void requestAuthorization(AuthorizationHandler handler) override;
    void refreshReadiness() override;
    void show(const DesktopNotice &notice, ShownHandler shown = {}) override;
    void withdraw(uint id) override;

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage &message);
    void onNotificationClosed(const QDBusMessage &message);

private:
    void probe(const AuthorizationHandler &handler);
    void setReadiness(NotificationReadiness readiness);

    bool isFromServer(const QDBusMessage &message) const;

    NotificationReadiness m_readiness = NotificationReadiness::NotDetermined;
    // The unique bus name of the server that answered our last Notify.
    QString m_serverName;
    QSet<uint> m_shown;
};

} // namespace Platform
