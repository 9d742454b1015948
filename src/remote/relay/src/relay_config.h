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
    // One address (a household behind one router, or one attacker) may hold this many
    // connections and host this many rooms.
    qsizetype maxConnections = 4096;
    qsizetype maxConnectionsPerAddress = 64;
    qsizetype maxRoomsPerAddress = 8;
    // How long a room keeps its host key after the host left, so that nobody else can
    // take the room while the computer sleeps or restarts.
    std::chrono::milliseconds keyHold = std::chrono::hours(24);
    // The most room names kept for their hosts at once; past it the oldest is let go.
    qsizetype maxHeldNames = 8192;
    // The most bytes the relay holds for all peers together: parts of messages still
    // arriving and messages not yet taken by their receiver. A peer whose bytes would
    // pass it is dropped (the queue limit below keeps honest peers well within it).
    qint64 bufferBudgetBytes = 256 * 1024 * 1024;
    // Largest message, whether it comes in one WebSocket frame or in several. Companions
    // send keystrokes and short requests.
    qint64 maxClientMessageBytes = 1024 * 1024;
    // The host sends listings and previews, the largest messages of the protocol.
    qint64 maxHostMessageBytes = 24 * 1024 * 1024;
    // While more than this many bytes wait for a peer, the peers whose messages went to it
    // are not read (their own sends wait in their sockets); they are read again once half
    // of it has gone. A slow reader so slows its senders down instead of losing them.
    qint64 queueLimitBytes = 4 * 1024 * 1024;
    // A peer that takes none of the bytes waiting for it for this long is dropped.
    std::chrono::milliseconds readTimeout = std::chrono::seconds(30);
    std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(10);
    // Peers are pinged this often; one that has not been heard from for two intervals
    // is dropped, so vanished phones do not fill their room.
    std::chrono::milliseconds pingInterval = std::chrono::seconds(30);
};

// Reads the command line (the program name first); a failure says what was wrong.
Core::Result<RelayConfig> relayConfigFromArguments(const QStringList &arguments);

} // namespace Remote::Relay
