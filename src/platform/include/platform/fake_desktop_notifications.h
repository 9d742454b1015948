#pragma once

#include "platform/desktop_notifications.h"

namespace Platform {

// Answers permission requests with a fixed answer and counts them.
class FakeDesktopNotifications final : public DesktopNotifications
{
    Q_OBJECT
public:
    using DesktopNotifications::DesktopNotifications;

    NotificationReadiness readiness() const override { return m_readiness; }
    void requestAuthorization(AuthorizationHandler handler) override
    {
        ++m_requests;
        m_readiness = m_grant ? NotificationReadiness::Ready : NotificationReadiness::Denied;
        Q_EMIT readinessChanged();
        if (handler)
            handler(m_grant);
    }
    void refreshReadiness() override {}

    void setGrant(bool grant) { m_grant = grant; }
    int requestCount() const { return m_requests; }

private:
    NotificationReadiness m_readiness = NotificationReadiness::NotDetermined;
    bool m_grant = true;
    int m_requests = 0;
};

} // namespace Platform
