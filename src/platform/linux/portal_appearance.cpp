#include "platform/portal_appearance.h"

#include "dbus_helpers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace Platform {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

ColorScheme schemeFromValue(const QVariant &value)
{
    bool ok = false;
    // The portal wraps the value once in Read and may wrap it again.
    const uint code = DBus::unwrapped(value).toUInt(&ok);
    if (!ok)
        return ColorScheme::NoPreference;
    // 1 asks for dark, 2 for light, 0 and anything else leaves it to the application.
    switch (code) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    default:
        return ColorScheme::NoPreference;
    }
}

} // namespace

PortalAppearance::PortalAppearance(QObject *parent) : Appearance(parent)
{
    // The session bus is still being connected while the program starts; asking once the
    // event loop runs finds it connected instead of waiting for it here. The answer came
    // after the first window anyway.
    QMetaObject::invokeMethod(this, &PortalAppearance::subscribe, Qt::QueuedConnection);
}

void PortalAppearance::subscribe()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The whole message, so that the value arrives as the bus sent it, however wrapped.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    // Asynchronous, so a slow or absent portal never holds up the first window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isValid())
                    setScheme(schemeFromValue(QVariant::fromValue(reply.value())));
                call->deleteLater();
            });
}

void PortalAppearance::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() == 3 && arguments.at(0).toString() == appearanceGroup &&
        arguments.at(1).toString() == colorSchemeKey)
        setScheme(schemeFromValue(arguments.at(2)));
}

void PortalAppearance::setScheme(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT colorSchemeChanged();
}

} // namespace Platform
