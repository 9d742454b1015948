#pragma once

#include "remote_server/relay_heartbeat.h"
#include "remote_server/remote_hub.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocketServer>

#include <chrono>
#include <map>

class QWebSocket;

namespace Remote::Server {

// What the local-network listener allows its peers.
struct RemoteLANLimits
{
    // Far more than a companion that reads falls behind by (a few seconds of a busy
    // terminal, a large listing), small enough that a stalled one costs little.
    qint64 backlogBytes = 8 * 1024 * 1024;
    // A household's phones and tablets, each with a connection or two while it
    // reconnects, fit many times over.
    qsizetype maxConnections = 64;
    qsizetype maxConnectionsPerAddress = 8;
    // For the handshake and then for a first message that opens; a companion sends
    // one as soon as its socket is open.
    std::chrono::milliseconds proofTimeout = std::chrono::seconds(20);
    // A connection quiet for `pingInterval` is pinged; one that has not answered
    // `answerTimeout` after that is closed. A phone that went to sleep or left the network
    // says nothing on leaving, and without this its connection would stay open for good,
    // count as a device and take one of its address's places.
    std::chrono::milliseconds pingInterval = std::chrono::seconds(20);
    std::chrono::milliseconds answerTimeout = std::chrono::seconds(40);
};

// Lets a companion on the same network reach the hub directly: a plain WebSocket
// listener (the messages are sealed end to end) that numbers every accepted connection
// from 10000 upward, attaches it to the hub as a local-network client, hands every
// received message to the hub and detaches the client when its connection ends. Made by
// the remote server for one run; everything runs on the main thread.
//
// A companion that stops reading would make its socket hold everything sent to it, so a
// connection whose unsent bytes exceed the backlog limit is dropped; the companion
// reconnects and starts over from a fresh snapshot.
//
// Anyone on the network can connect, so connections are capped in total and per address
// (each costs a descriptor and a greeting), a connection counts as a device only once a
// message of its own has opened, and one that sends no such message in time is closed.
// A connection that stops answering pings is closed too (see RemoteLANLimits).
class RemoteLANServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 firstClientNumber = 10000;

    using Limits = RemoteLANLimits;

    explicit RemoteLANServer(RemoteHub *hub, QObject *parent = nullptr, Limits limits = {});
    ~RemoteLANServer() override;

    // Listens on the port (0: any free port); the port obtained, or 0 when listening
    // failed. A second call replaces the first listener.
    quint16 start(quint16 port, const QHostAddress &address = QHostAddress::Any);
    // Closes the listener and every connection; their clients are detached.
    void stop();

    quint16 port() const { return m_port; }
    qsizetype connectionCount() const { return qsizetype(m_connections.size()); }
    // Sends one text, given as its UTF-8 bytes, to the connection with that number;
    // nothing when it is gone. A connection already behind by more than the backlog limit
    // is dropped instead.
    void send(const QByteArray &text, qint64 number);

private:
    void upgradePending();
    void track(QTcpSocket *socket, const QString &address);
    void acceptPending();
    void accept(QWebSocket *socket);
    void dropUnproven(qint64 number);
    void heard(qint64 number);
    void beat(qint64 number);
    void planBeat(qint64 number);
    void drop(qint64 number);

    // An upgraded connection: its WebSocket, and the TCP socket under it, which text
    // frames are written to directly (see send()).
    struct Connection
    {
        QWebSocket *socket = nullptr;
        QPointer<QTcpSocket> wire;
        RelayHeartbeat heartbeat;
        // Goes with the socket.
        QTimer *beat = nullptr;
    };

    QPointer<RemoteHub> m_hub;
    // Accepts the connections and hands them to the WebSocket server for the handshake,
    // so that each socket's options can be set first.
    QTcpServer m_listener;
    QWebSocketServer m_server;
    std::map<qint64, Connection> m_connections;
    // The TCP sockets in their handshake, by peer address and port, until their
    // WebSocket is accepted.
    QHash<QString, QPointer<QTcpSocket>> m_handshaking;
    // The last text sent and its frame, for the next client the same text goes to.
    QByteArray m_framedText;
    QByteArray m_frame;
    const Limits m_limits;
    // Open TCP connections, in their handshake or upgraded, in total and by address.
    qsizetype m_open = 0;
    QHash<QString, qsizetype> m_openPerAddress;
    qint64 m_nextID = firstClientNumber;
    quint16 m_port = 0;
};

} // namespace Remote::Server
