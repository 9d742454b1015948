#include "dbus_input_sources.h"

#include <QDBusConnectionInterface>

namespace Platform {

std::unique_ptr<InputSources> makeDesktopInputSources()
{
    // fcitx5 also answers on an IBus-compatible bus, so it is asked first.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected() && session.interface() &&
        session.interface()->isServiceRegistered(Fcitx5InputSources::serviceName).value())
        return std::make_unique<Fcitx5InputSources>(session);
    if (const QString address = ibusAddress(); !address.isEmpty()) {
        QDBusConnection ibus =
            QDBusConnection::connectToBus(address, QStringLiteral("velmora-ibus"));
        if (ibus.isConnected())
            return std::make_unique<IBusInputSources>(ibus);
        QDBusConnection::disconnectFromBus(QStringLiteral("velmora-ibus"));
    }
    return std::make_unique<NullInputSources>();
}

} // namespace Platform
