/*
 * Shows desktop notices through the freedesktop notification server on the session bus, and
 * reports whether such a server answers. The constructor queues subscribe, which listens for
 * clicks and closings from any sender and follows changes of the service's owner. probe asks
 * GetServerInformation to set the readiness and answer an authorization handler; show sends Notify
 * and records each returned id in m_shown, which withdraw, clicks and closings then remove ids
 * from. m_owner holds the bus name whose answers and signals are accepted: the first answer fixes
 * it, and an owner change replaces it and clears the shown ids and capabilities.
 */
#include "platform/freedesktop_notifications.h"

#include "platform/child_signals.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace Platform {
namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// A server that has not answered by then is as good as absent; D-Bus's own default
// would keep the answer pending for 25 seconds.
constexpr int probeTimeoutMs = 3000;

// A settings program to try for one desktop; a null argument starts the program with no arguments.
struct SettingsProgram
{
    const char *desktop; // as XDG_CURRENT_DESKTOP names it
    const char *program;
    const char *argument;
};

// The order matters: openSettings tries these entries in this order, first those whose desktop
// matches and then all of them.
constexpr SettingsProgram settingsPrograms[] = {
    {"GNOME", "gnome-control-center", "notifications"},
    {"KDE", "systemsettings", "kcm_notifications"},
    {"XFCE", "xfce4-notifyd-config", nullptr},
    {"MATE", "mate-notification-properties", nullptr},
};

// False when the program is not on the search path; otherwise the result is whatever the detached
// start reports.
bool startSettings(const SettingsProgram &settings)
{
    const QString program = QStandardPaths::findExecutable(QLatin1String(settings.program));
    if (program.isEmpty())
        return false;
    QStringList arguments;
    if (settings.argument)
        arguments.append(QLatin1String(settings.argument));
    return startDetachedWithDefaultSignals(program, arguments);
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject *parent) : DesktopNotifications(parent)
{
    // The session bus is still being connected while the program starts; listening from
    // the first turn of the event loop, before any notice is shown, spares that wait.
    QMetaObject::invokeMethod(this, &FreedesktopNotifications::subscribe, Qt::QueuedConnection);
}

void FreedesktopNotifications::subscribe()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is subscribed, and nothing here tries again later.
    if (!bus.isConnected())
        return;
    // Any sender: the handlers check it themselves, so a server restart is followed.
    bus.connect(QString(), notificationsPath, notificationsService, QStringLiteral("ActionInvoked"),
                this, SLOT(onActionInvoked(QDBusMessage)));
    bus.connect(QString(), notificationsPath, notificationsService,
                QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(QDBusMessage)));
    // Parented to this object, so the watcher lives exactly as long as it does.
    auto *watcher = new QDBusServiceWatcher(notificationsService, bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &FreedesktopNotifications::onOwnerChanged);
}

void FreedesktopNotifications::requestAuthorization(AuthorizationHandler handler)
{
    probe(handler);
}

void FreedesktopNotifications::refreshReadiness()
{
    probe({});
}

// The handler always runs later from the event loop, never inside this call: queued when there is
// no bus, or from the reply's finished signal.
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
        notificationsService, notificationsPath, notificationsService,
        QStringLiteral("GetServerInformation"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, probeTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, handler](QDBusPendingCallWatcher *pending) {
                // Any reply that is not an error counts as answered and makes the readiness Ready,
                // even when it comes from a sender other than m_owner; only the capabilities
                // request depends on the sender.
                const bool answered = !pending->isError();
                pending->deleteLater();
                // With no owner known yet, acceptAnswerFrom adopts this sender as the server.
                if (answered && acceptAnswerFrom(pending->reply().service()))
                    askCapabilities();
                setReadiness(answered ? NotificationReadiness::Ready
                                      : NotificationReadiness::Unavailable);
                if (handler)
                    handler(answered);
            });
}

void FreedesktopNotifications::show(const DesktopNotice &notice, ShownHandler shown)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (shown)
            QMetaObject::invokeMethod(
                this, [shown] { shown(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // A notice with a sound name asks for that sound; one without it asks the server to stay
    // silent.
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("velmora")}};
    if (!notice.soundName.isEmpty())
        hints.insert(QStringLiteral("sound-name"), notice.soundName);
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    // The Notify arguments: application name, a replaced id of 0 so a new notice is made, an icon
    // name, summary, body, actions as key and label pairs, hints, and an expiry of -1, which
    // leaves the timeout to the server.
    QDBusMessage call = QDBusMessage::createMethodCall(
        notificationsService, notificationsPath, notificationsService, QStringLiteral("Notify"));
    // The "default" action is what a click on the notice invokes.
    call << QStringLiteral("Velmora") << uint(0) << QStringLiteral("velmora") << notice.title
         << notice.body << QStringList{QStringLiteral("default"), QString()} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, probeTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, shown](QDBusPendingCallWatcher *pending) {
                pending->deleteLater();
                const QDBusPendingReply<uint> reply = *pending;
                // An id from a server that has been replaced since names nothing.
                if (!reply.isValid() || !acceptAnswerFrom(reply.reply().service())) {
                    if (shown)
                        shown(std::nullopt);
                    return;
                }
                // Only ids from the accepted server are tracked, so only they can later be
                // withdrawn or activated.
                m_shown.insert(reply.value());
                if (shown)
                    shown(reply.value());
            });
}

bool FreedesktopNotifications::openSettings()
{
    // XDG_CURRENT_DESKTOP may name several desktops separated by colons; it is uppercased to match
    // the table. For example, "ubuntu:GNOME" becomes ["UBUNTU", "GNOME"], which matches the first
    // entry.
    const QStringList desktops = QProcessEnvironment::systemEnvironment()
                                     .value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                                     .toUpper()
                                     .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const SettingsProgram &settings : settingsPrograms) {
        if (desktops.contains(QLatin1String(settings.desktop)) && startSettings(settings))
            return true;
    }
    // Fallback: the first program in the table that is installed, even if it belongs to another
    // desktop.
    for (const SettingsProgram &settings : settingsPrograms) {
        if (startSettings(settings))
            return true;
    }
    return false;
}

void FreedesktopNotifications::withdraw(uint id)
{
    // Ids that are unknown, already clicked or closed, or from a previous server (cleared on an
    // owner change) send nothing.
    if (!m_shown.remove(id))
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                       notificationsService, QStringLiteral("CloseNotification"));
    call << id;
    // The reply is not awaited; a failure changes nothing here.
    QDBusConnection::sessionBus().asyncCall(call, probeTimeoutMs);
}

bool FreedesktopNotifications::isFromServer(const QDBusMessage &message) const
{
    // Until some server has answered, m_owner is empty and every signal is ignored.
    return !m_owner.isEmpty() && message.service() == m_owner;
}

// For example, with no owner and sender ":1.42", the owner becomes ":1.42" and the call returns
// true; with an empty sender the owner stays empty and the call returns false.
bool FreedesktopNotifications::acceptAnswerFrom(const QString &sender)
{
    if (m_owner.isEmpty())
        m_owner = sender;
    return !sender.isEmpty() && sender == m_owner;
}

void FreedesktopNotifications::onOwnerChanged(const QString &, const QString &,
                                              const QString &newOwner)
{
    // The notices of the server before are gone with it, and their ids may come back
    // for other notices of the new one.
    m_owner = newOwner;
    m_shown.clear();
    m_capabilities.reset();
    // An empty new owner means the server left the bus, so there is nobody to ask.
    if (!newOwner.isEmpty())
        askCapabilities();
}

void FreedesktopNotifications::askCapabilities()
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                       notificationsService, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, probeTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *pending) {
                pending->deleteLater();
                const QDBusPendingReply<QStringList> reply = *pending;
                // A reply from a server that has since been replaced is dropped.
                if (reply.isValid() && reply.reply().service() == m_owner)
                    m_capabilities = reply.value();
            });
}

void FreedesktopNotifications::onActionInvoked(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // ActionInvoked carries the id and the action key; any other argument count is ignored.
    if (!isFromServer(message) || arguments.size() != 2)
        return;
    const uint id = arguments.at(0).toUInt();
    // The id is removed before the signal, so a repeated ActionInvoked for the same notice emits
    // nothing.
    if (!m_shown.remove(id))
        return;
    Q_EMIT activated(id);
}

void FreedesktopNotifications::onNotificationClosed(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // Forgetting the id keeps withdraw from closing a notice the server has already closed.
    if (isFromServer(message) && !arguments.isEmpty())
        m_shown.remove(arguments.at(0).toUInt());
}

void FreedesktopNotifications::setReadiness(NotificationReadiness readiness)
{
    // readinessChanged is emitted only when the value actually changes.
    if (readiness == m_readiness)
        return;
    m_readiness = readiness;
    Q_EMIT readinessChanged();
}

} // namespace Platform
