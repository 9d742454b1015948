#pragma once

#include "platform/desktop_notifications.h"

#include <QSet>

// The bus message type stays out of the interface so that users of the platform layer
// need not see Qt D-Bus.
class QDBusMessage;

namespace Platform {

// org.freedesktop.Notifications on the session bus. "Ready" once the server answers
// GetServerInformation; without a bus or a server "Unavailable", never a crash.
// A click counts only when it comes from the program that owns the notification
// service now and names a notice this process showed it and has not seen closed: any
// program on the bus can send the signal, and a new server knows nothing of the
// notices of the one before.
class FreedesktopNotifications final : public DesktopNotifications
{
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject *parent = nullptr);

    NotificationReadiness readiness() const override { return m_readiness; }
    void requestAuthorization(AuthorizationHandler handler) override;
    void refreshReadiness() override;
    std::optional<QStringList> capabilities() const override { return m_capabilities; }
    void show(const DesktopNotice &notice, ShownHandler shown = {}) override;
    void withdraw(uint id) override;
    // The notification page of the desktop's settings program: the running desktop's
    // own (XDG_CURRENT_DESKTOP) when it is installed, else the first one installed.
    bool openSettings() override;

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage &message);
    void onNotificationClosed(const QDBusMessage &message);
    void onOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    void subscribe();
    void probe(const AuthorizationHandler &handler);
    void setReadiness(NotificationReadiness readiness);
    void askCapabilities();
    // Takes the unique name of a server that answered, unless another owns the service.
    bool acceptAnswerFrom(const QString &sender);

    bool isFromServer(const QDBusMessage &message) const;

    NotificationReadiness m_readiness = NotificationReadiness::NotDetermined;
    // The unique bus name of the service's current owner, empty while unknown.
    QString m_owner;
    QSet<uint> m_shown;
    std::optional<QStringList> m_capabilities;
};

} // namespace Platform
