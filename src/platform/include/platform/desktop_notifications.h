#pragma once

#include <QObject>

#include <functional>

namespace Platform {

// Whether desktop notifications can be shown, as the settings window reports it.
enum class NotificationReadiness
{
    NotDetermined, // nobody has asked yet
    Denied,        // the user turned them off for this program
    AlertsOff,     // allowed, but without banners
    Unavailable,   // no session bus or no notification server answers
    Ready,
};

// The desktop's notification service. Linux has no permission prompt: asking for
// permission checks that a notification server answers on the session bus.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    using AuthorizationHandler = std::function<void(bool granted)>;

    virtual NotificationReadiness readiness() const = 0;

    // Asks for permission; the handler runs later on the main thread. It never blocks.
    virtual void requestAuthorization(AuthorizationHandler handler) = 0;

    // Looks again (for example when the settings window is shown).
    virtual void refreshReadiness() = 0;

Q_SIGNALS:
    void readinessChanged();
};

} // namespace Platform
