#pragma once

#include "relay_config.h"
#include "relay_rooms.h"

#include "core/result.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QWebSocketServer>

class QWebSocket;

namespace Remote::Relay {

// The relay's WebSocket side: accepts connections, reads what each asks for from its
// address, applies the size limits to every socket, hands texts and departures to the
// rooms and carries out their sends. Every refused connection gets one log line saying
// why. Peers that stop answering pings and peers that do not read what is sent to them
// are dropped, so memory stays bounded.
class RelayServer : public QObject
{
    Q_OBJECT

public:
    explicit RelayServer(RelayConfig config, QObject *parent = nullptr);
    ~RelayServer() override;

    Core::Result<void> listen();
    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }

    qsizetype connectionCount() const { return m_connections.size(); }
    qsizetype roomCount() const { return m_rooms.roomCount(); }
    // Bytes held for peers now: parts of messages still arriving, messages not yet sent.
    qint64 bufferedBytes() const { return m_buffered; }

private:
    struct Connection
    {
        QWebSocket *socket = nullptr;
        qint64 lastHeard = 0;
        QString address;
        qint64 arriving = 0; // frames of a message not yet complete
        qint64 queued = 0;   // sent to the socket, not yet written out
    };

    void acceptPending();
    void accept(QWebSocket *socket);
    void refuse(QWebSocket *socket, const QString &what, const QString &why);
    void forget(PeerId peer);
    void send(PeerId peer, const QString &text);
    void dropLater(PeerId peer, const QString &why);
    void pingOrDrop();
    bool admits(const QString &address, QWebSocket *socket);
    void countArriving(PeerId peer, qint64 bytes, bool last);
    void countWritten(PeerId peer, qint64 bytes);
    void spend(PeerId peer, qint64 bytes);

    RelayConfig m_config;
    QWebSocketServer m_server;
    RelayRooms m_rooms;
    QHash<PeerId, Connection> m_connections;
    QHash<QString, qsizetype> m_perAddress;
    qint64 m_buffered = 0;
    PeerId m_nextPeer = 1;
    QTimer m_pingTimer;
    QElapsedTimer m_clock;
};

} // namespace Remote::Relay
