#pragma once

#include "core/result.h"

#include <QHostAddress>
#include <QStringList>

#include <chrono>

namespace Remote::Relay {

// How the relay listens and the limits that keep its memory bounded whatever its peers
// send. Defaults suit one household's devices on a small server.
struct RelayConfig
{
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8787;
    qsizetype maxRooms = 1024;
    qsizetype maxClientsPerRoom = 32;
    // Companions send keystrokes and short requests.
    qint64 maxClientMessageBytes = 1024 * 1024;
    // The host sends listings and previews, the largest messages of the protocol.
    qint64 maxHostMessageBytes = 24 * 1024 * 1024;
    std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(10);
    // Peers are pinged this often; one that has not been heard from for two intervals
    // is dropped, so vanished phones do not fill their room.
    std::chrono::milliseconds pingInterval = std::chrono::seconds(30);
};

// Reads the command line (the program name first); a failure says what was wrong.
Core::Result<RelayConfig> relayConfigFromArguments(const QStringList &arguments);

} // namespace Remote::Relay
