#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

// One notification: its title, its text and the name of the sound to play with it
// (empty for none).
struct DesktopNotice
{
    QString title;
    QString body;
    QString soundName;
};

// The desktop's notification service. Linux has no permission prompt: asking for
// permission checks that a notification server answers on the session bus.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    using AuthorizationHandler = std::function<void(bool granted)>;
    using ShownHandler = std::function<void(std::optional<uint> id)>;

    virtual NotificationReadiness readiness() const = 0;

    // Asks for permission; the handler runs later on the main thread. It never blocks.
    virtual void requestAuthorization(AuthorizationHandler handler) = 0;

    // Looks again (for example when the settings window is shown).
    virtual void refreshReadiness() = 0;

    // What the notification server says it can do ("body-markup", "actions", ...), or
    // none while it has not answered: a body may then be read as markup.
    virtual std::optional<QStringList> capabilities() const = 0;

    // Shows a notice; the handler gets its id later, or none when it was not shown.
    virtual void show(const DesktopNotice &notice, ShownHandler shown = {}) = 0;
    // Takes a shown notice away.
    virtual void withdraw(uint id) = 0;
    // Opens the desktop's own notification settings; false when none can be found.
    virtual bool openSettings() = 0;

Q_SIGNALS:
    void readinessChanged();
    // The user clicked a notice this process showed.
    void activated(uint id);
};

} // namespace Platform
