#pragma once

#include "platform/desktop_notifications.h"

namespace Platform {

// org.freedesktop.Notifications on the session bus. "Ready" once the server answers
// GetServerInformation; without a bus or a server "Unavailable", never a crash.
class FreedesktopNotifications final : public DesktopNotifications
{
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject *parent = nullptr);

    NotificationReadiness readiness() const override { return m_readiness; }
    void requestAuthorization(AuthorizationHandler handler) override;
    void refreshReadiness() override;

private:
    void probe(const AuthorizationHandler &handler);
    void setReadiness(NotificationReadiness readiness);

    NotificationReadiness m_readiness = NotificationReadiness::NotDetermined;
};

} // namespace Platform
