#include "dbus_input_sources.h"

#include <QDBusConnectionInterface>

namespace Platform {

namespace {

std::unique_ptr<InputSources> chooseDesktopInputSources(const QString &ibusAddress)
{
    // fcitx5 also answers on an IBus-compatible bus, so it is asked first.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected() && session.interface() &&
        session.interface()->isServiceRegistered(Fcitx5InputSources::serviceName).value())
        return std::make_unique<Fcitx5InputSources>(session);
    if (!ibusAddress.isEmpty()) {
        QDBusConnection ibus =
            QDBusConnection::connectToBus(ibusAddress, QStringLiteral("velmora-ibus"));
        if (ibus.isConnected())
            return std::make_unique<IBusInputSources>(ibus);
        QDBusConnection::disconnectFromBus(QStringLiteral("velmora-ibus"));
    }
    return std::make_unique<NullInputSources>();
}

// Choosing the framework asks the session bus, which the program is still connecting
// to while it starts; the sources are first needed when a terminal takes focus, so the
// choice waits until then. Where IBus listens is read from the session's settings now,
// as they are at start.
class FirstUseInputSources final : public InputSources
{
public:
    FirstUseInputSources() : m_ibusAddress(ibusAddress()) {}

    bool isAvailable() const override { return chosen().isAvailable(); }
    std::optional<InputSource> currentSource() const override { return chosen().currentSource(); }
    QList<InputSource> enabledSources() const override { return chosen().enabledSources(); }
    bool selectSource(const QString &id) override { return chosen().selectSource(id); }
    QString usLayoutID() const override { return chosen().usLayoutID(); }
    QString frameworkName() const override { return chosen().frameworkName(); }

private:
    InputSources &chosen() const
    {
        if (!m_chosen)
            m_chosen = chooseDesktopInputSources(m_ibusAddress);
        return *m_chosen;
    }

    const QString m_ibusAddress;
    mutable std::unique_ptr<InputSources> m_chosen;
};

} // namespace

std::unique_ptr<InputSources> makeDesktopInputSources()
{
    return std::make_unique<FirstUseInputSources>();
}

} // namespace Platform
