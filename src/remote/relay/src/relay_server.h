#pragma once

#include "peer_poller.h"
#include "read_watch.h"
#include "relay_config.h"
#include "relay_peer.h"
#include "relay_rooms.h"

#include "core/result.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpServer;

namespace Remote::Relay {

struct RelayRequest;

// The relay's network side: accepts TCP connections, serves the WebSocket handshake and
// frames itself (RelayPeer), reads what each connection asks for from its address,
// applies the size limits, hands texts and departures to the rooms and carries out their
// sends. Every refused connection gets one log line saying why. A peer that reads slowly
// slows down those sending to it: while its queue is full, they are not read. Peers that
// stop answering pings and peers that take nothing of what waits for them for their time
// limit are dropped, and the bytes held for all peers together stay within a budget, so
// memory stays bounded.
class RelayServer : public QObject, private RelayPeer::Listener
{
    Q_OBJECT

public:
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;

    explicit RelayServer(RelayConfig config, QObject *parent = nullptr);
    // With the clock that the time limits are measured on.
    RelayServer(RelayConfig config, Clock clock, QObject *parent = nullptr);
    ~RelayServer() override;

    Core::Result<void> listen();
    QHostAddress address() const;
    quint16 port() const;

    // Connections admitted to a room (not those still in their handshake or refused).
    qsizetype connectionCount() const { return m_admitted; }
    qsizetype roomCount() const { return m_rooms.roomCount(); }
    // Bytes held for peers now: parts of messages still arriving, messages not yet sent.
    qint64 bufferedBytes() const { return m_buffered; }
    // Peers not read now, as those they send to have full queues.
    qsizetype heldBackCount() const;

private:
    struct Connection
    {
        std::unique_ptr<RelayPeer> peer;
        QString address;
        qint64 lastHeard = 0;
        qint64 deadline = 0; // until admitted: when the connection is cut off
        qint64 counted = 0;  // bytes counted against the budget
        qint64 sentSeen = 0; // the peer's sent bytes when last looked at
        ReadWatch reading;
        // While not empty, the peer is not read: the peers whose full queues it waits for.
        QSet<PeerId> waitingFor;
        // The peers not read because of this one's full queue.
        QList<PeerId> holding;
        bool admitted = false;
        bool watchingReads = true;
        bool watchingWrites = false;
    };

    void acceptDescriptor(qintptr descriptor);
    void ready(PeerId id, bool readable, bool writable, bool failed);
    void upgraded(RelayPeer &peer, const WebSocket::Handshake &handshake) override;
    void textReceived(RelayPeer &peer, QByteArrayView text,
                      const WebSocket::TextScan &scan) override;
    void admit(PeerId id, Connection &connection, const RelayRequest &request);
    bool admits(Connection &connection);
    void refuse(Connection &connection, const QString &what, const QString &why);
    void send(PeerId id, const TextPieces &text);
    void wrote(PeerId id, Connection &connection);
    void holdBack(PeerId sender, PeerId receiver, Connection &full);
    void release(PeerId receiver, Connection &drained);
    void rewatch(PeerId id, Connection &connection);
    void recount(PeerId id, Connection &connection);
    void dropLater(PeerId id, const QString &why);
    // Tells the peer why in a close frame, then drops it.
    void closeLater(PeerId id, const QString &why);
    void finish(PeerId id, const QString &why);
    void forget(PeerId id);
    void pingOrDrop();
    void sweep();
    void dropStalled();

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
    PeerId m_reading = 0;      // the peer whose bytes are being read
    QSet<PeerId> m_backlogged; // peers with bytes waiting for them
    QTimer m_pingTimer;
    QTimer m_sweepTimer;
    QTimer m_stallTimer;
    QElapsedTimer m_elapsed;
    Clock m_clock;
};

} // namespace Remote::Relay
