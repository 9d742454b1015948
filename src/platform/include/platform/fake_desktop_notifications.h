/*
 * A test notification service that calls each handler synchronously inside the call, records every
 * notice shown and tracks which ids are still open so a test can click them. Readiness stays
 * NotDetermined until the first permission request, which sets it from the test's grant.
 */
#pragma once

#include "platform/desktop_notifications.h"

#include <QList>
#include <QSet>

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
        // Readiness follows the grant at the time of the request, so a later setGrant changes
        // nothing until the next request.
        m_readiness = m_grant ? NotificationReadiness::Ready : NotificationReadiness::Denied;
        Q_EMIT readinessChanged();
        if (handler)
            handler(m_grant);
    }
    void refreshReadiness() override {}
    std::optional<QStringList> capabilities() const override { return m_capabilities; }

    void show(const DesktopNotice &notice, ShownHandler shown = {}) override
    {
        // Ids start at 1 and rise with each notice, so 0 is never handed out; the third notice
        // gets 3.
        const uint id = ++m_lastID;
        m_notices.append(notice);
        m_open.insert(id);
        if (shown)
            shown(id);
    }
    void withdraw(uint id) override { m_open.remove(id); }
    bool openSettings() override
    {
        ++m_settingsOpened;
        return true;
    }
    int settingsOpened() const { return m_settingsOpened; }

    // Stands for the user clicking a notice; only open notices report it.
    void click(uint id)
    {
        // QSet::remove reports whether the id was there, so a withdrawn or already clicked notice
        // emits nothing.
        if (m_open.remove(id))
            Q_EMIT activated(id);
    }
    const QList<DesktopNotice> &notices() const { return m_notices; }

    void setGrant(bool grant) { m_grant = grant; }
    void setCapabilities(std::optional<QStringList> capabilities)
    {
        m_capabilities = std::move(capabilities);
    }
    int requestCount() const { return m_requests; }

private:
    NotificationReadiness m_readiness = NotificationReadiness::NotDetermined;
    bool m_grant = true;
    int m_requests = 0;
    int m_settingsOpened = 0;
    uint m_lastID = 0;
    QList<DesktopNotice> m_notices;
    QSet<uint> m_open;
    std::optional<QStringList> m_capabilities = QStringList{QStringLiteral("body-markup")};
};

} // namespace Platform
