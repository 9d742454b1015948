/*
 * Finds a name to show for this machine. It asks the system bus's host-name service for the pretty
 * host name and falls back to the kernel host name, then to "localhost". The answer reaches the
 * caller through `reply`, run from the event loop in `context`, never from inside `lookUp`.
 */
#include "platform/host_name.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>

namespace Platform {

namespace {

// The host-name service starts on demand; a bus that does not answer within this time
// is taken as absent rather than holding remote access back.
constexpr int lookUpTimeoutMs = 3000;

// Gives the trimmed kernel host name; an empty or all-blank name becomes "localhost", so no caller
// ever receives an empty name.
QString machineName()
{
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

class SystemHostName final : public HostName
{
public:
    void lookUp(QObject *context, Reply reply) override
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            // Queued with a zero delay rather than called at once, so the bus and no-bus paths
            // answer in the same order; if `context` is destroyed first, `reply` never runs.
            QTimer::singleShot(0, context, [reply = std::move(reply)] { reply(machineName()); });
            return;
        }
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.hostname1"),
            QStringLiteral("/org/freedesktop/hostname1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        // Properties.Get takes the interface name, then the property name.
        get << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
        // Parented to `context`, so an unfinished call's watcher goes with it.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, lookUpTimeoutMs), context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                         [reply = std::move(reply)](QDBusPendingCallWatcher *call) {
                             // Deleted once the slot returns, not while its own signal is being
                             // emitted.
                             call->deleteLater();
                             const QDBusPendingReply<QDBusVariant> answer = *call;
                             const QString pretty =
                                 answer.isValid() ? answer.value().variant().toString().trimmed()
                                                  : QString();
                             // An error, a timeout, a value that is not text or a blank pretty
                             // name all fall back to the machine name.
                             reply(pretty.isEmpty() ? machineName() : pretty);
                         });
    }
};

} // namespace

std::unique_ptr<HostName> makeSystemHostName()
{
    return std::make_unique<SystemHostName>();
}

} // namespace Platform
