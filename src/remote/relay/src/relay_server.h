#pragma once

#include "peer_poller.h"
#include "relay_config.h"
#include "relay_peer.h"
#include "relay_rooms.h"

#include "core/result.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>

class QTcpServer;

namespace Remote::Relay {

struct RelayRequest;

// The relay's network side: accepts TCP connections, serves the WebSocket handshake and
// frames itself (RelayPeer), reads what each connection asks for from its address,
// applies the size limits, hands texts and departures to the rooms and carries out their
// sends. Every refused connection gets one log line saying why. Peers that stop
// answering pings and peers that do not read what is sent to them are dropped, and the
// bytes held for all peers together stay within a budget, so memory stays bounded.
class RelayServer : public QObject, private RelayPeer::Listener
{
    Q_OBJECT

public:
    explicit RelayServer(RelayConfig config, QObject *parent = nullptr);
    ~RelayServer() override;

    Core::Result<void> listen();
    QHostAddress address() const;
    quint16 port() const;

    // Connections admitted to a room (not those still in their handshake or refused).
    qsizetype connectionCount() const { return m_admitted; }
    qsizetype roomCount() const { return m_rooms.roomCount(); }
    // Bytes held for peers now: parts of messages still arriving, messages not yet sent.
    qint64 bufferedBytes() const { return m_buffered; }

private:
    struct Connection
    {
        std::unique_ptr<RelayPeer> peer;
        QString address;
        qint64 lastHeard = 0;
        qint64 deadline = 0; // until admitted: when the connection is cut off
        qint64 counted = 0;  // bytes counted against the budget
        bool admitted = false;
        bool watchingWrites = false;
    };

    void acceptDescriptor(qintptr descriptor);
    void ready(PeerId id, bool readable, bool writable);
    void upgraded(RelayPeer &peer, const WebSocket::Handshake &handshake) override;
    void textReceived(RelayPeer &peer, QByteArrayView text,
                      const WebSocket::TextScan &scan) override;
    void admit(PeerId id, Connection &connection, const RelayRequest &request);
    bool admits(Connection &connection);
    void refuse(Connection &connection, const QString &what, const QString &why);
    void send(PeerId id, const TextPieces &text);
    void wrote(PeerId id, Connection &connection);
    void recount(PeerId id, Connection &connection);
    void dropLater(PeerId id, const QString &why);
    // Tells the peer why in a close frame, then drops it.
    void closeLater(PeerId id, const QString &why);
    void finish(PeerId id, const QString &why);
    void forget(PeerId id);
    void pingOrDrop();
    void sweep();

    RelayConfig m_config;
    std::unique_ptr<QTcpServer> m_listener;
    PeerPoller m_poller;
    RelayRooms m_rooms;
    QHash<PeerId, std::shared_ptr<Connection>> m_connections;
    QHash<QString, qsizetype> m_perAddress;        // admitted connections
    QHash<QString, qsizetype> m_waitingPerAddress; // in the handshake or refused
    qsizetype m_admitted = 0;
    qsizetype m_waiting = 0;
    qint64 m_buffered = 0;
    PeerId m_nextPeer = 1;
    PeerId m_reading = 0; // the peer whose bytes are being read
    QTimer m_pingTimer;
    QTimer m_sweepTimer;
    QElapsedTimer m_clock;
};

} // namespace Remote::Relay
