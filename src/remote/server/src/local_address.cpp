/*
 * Chooses the IPv4 address shown to companions on the local network. Only interfaces that are up,
 * running, not loopback and not named like a container, bridge or tunnel interface are used. Wired
 * ones come first ("en", "eth"), then wireless ones ("wl"), then the rest, ordered by name within
 * each rank. The first IPv4 address that is not loopback wins. systemNetworkInterfaces turns Qt's
 * interface list into the records this choice reads.
 */
#include "remote_server/local_address.h"

#include <QNetworkInterface>

#include <algorithm>
#include <array>

namespace Remote::Server {

namespace {

// Matched by case-sensitive prefix, so "wg0" and "docker0" are both skipped.
bool isVirtual(const QString &name)
{
    static const std::array prefixes = {
        QLatin1String("docker"), QLatin1String("br-"),   QLatin1String("veth"),
        QLatin1String("virbr"),  QLatin1String("lxc"),   QLatin1String("tun"),
        QLatin1String("tap"),    QLatin1String("wg"),    QLatin1String("tailscale"),
        QLatin1String("zt"),     QLatin1String("vmnet"),
    };
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](QLatin1String prefix) { return name.startsWith(prefix); });
}

int rankOf(const QString &name)
{
    if (name.startsWith(QLatin1String("en")) || name.startsWith(QLatin1String("eth")))
        return 0;
    if (name.startsWith(QLatin1String("wl")))
        return 1;
    return 2;
}

} // namespace

std::optional<QString> localIPv4Address(const QList<NetworkInterfaceRecord> &interfaces)
{
    QList<const NetworkInterfaceRecord *> usable;
    for (const NetworkInterfaceRecord &record : interfaces) {
        if (record.up && record.running && !record.loopback && !isVirtual(record.name))
            usable.append(&record);
    }
    std::stable_sort(usable.begin(), usable.end(), [](const auto *a, const auto *b) {
        // For example, "wlan0", "eth0" and "enp3s0" sort to (0,"enp3s0"), (0,"eth0"), (1,"wlan0"),
        // so enp3s0's address is taken first.
        return std::pair(rankOf(a->name), a->name) < std::pair(rankOf(b->name), b->name);
    });
    for (const NetworkInterfaceRecord *record : std::as_const(usable)) {
        for (const QHostAddress &address : record->addresses) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    // Nothing when only virtual, down or IPv6-only interfaces remain.
    return std::nullopt;
}

QList<NetworkInterfaceRecord> systemNetworkInterfaces()
{
    QList<NetworkInterfaceRecord> records;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        NetworkInterfaceRecord record{interface.name(),
                                      flags.testFlag(QNetworkInterface::IsUp),
                                      flags.testFlag(QNetworkInterface::IsRunning),
                                      flags.testFlag(QNetworkInterface::IsLoopBack),
                                      {}};
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            record.addresses.append(entry.ip());
        records.append(record);
    }
    return records;
}

} // namespace Remote::Server
