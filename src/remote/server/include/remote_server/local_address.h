#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace Remote::Server {

// What the choice of the local-network address needs to know of one network interface.
struct NetworkInterfaceRecord
{
    QString name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    QList<QHostAddress> addresses;
};

// The IPv4 address a companion on the same network can reach this computer at: from an
// interface that is up and running, not the loopback and not a virtual one (containers,
// bridges, tunnels, VPNs); wired interfaces ("en", "eth") before wireless ones ("wl")
// before the rest, by name within each group. Nothing when there is none.
std::optional<QString> localIPv4Address(const QList<NetworkInterfaceRecord> &interfaces);

// The system's interfaces, read through Qt.
QList<NetworkInterfaceRecord> systemNetworkInterfaces();

} // namespace Remote::Server
