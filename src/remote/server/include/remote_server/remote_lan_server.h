#pragma once

#include "remote_server/remote_hub.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QWebSocketServer>

#include <map>

class QWebSocket;

namespace Remote::Server {

// Lets a companion on the same network reach the hub directly: a plain WebSocket
// listener (the messages are sealed end to end) that numbers every accepted connection
// from 10000 upward, attaches it to the hub as a local-network client, hands every
// received message to the hub and detaches the client when its connection ends. Made by
// the remote server for one run; everything runs on the main thread.
//
// A companion that stops reading would make its socket hold everything sent to it, so a
// connection whose unsent bytes exceed the backlog limit is dropped; the companion
// reconnects and starts over from a fresh snapshot.
class RemoteLANServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 firstClientNumber = 10000;
    // Far more than a companion that reads falls behind by (a few seconds of a busy
    // terminal, a large listing), small enough that a stalled one costs little.
    static constexpr qint64 defaultBacklogLimit = 8 * 1024 * 1024;

    explicit RemoteLANServer(RemoteHub *hub, QObject *parent = nullptr,
                             qint64 backlogLimit = defaultBacklogLimit);
    ~RemoteLANServer() override;

    // Listens on the port (0: any free port); the port obtained, or 0 when listening
    // failed. A second call replaces the first listener.
    quint16 start(quint16 port, const QHostAddress &address = QHostAddress::Any);
    // Closes the listener and every connection; their clients are detached.
    void stop();

    quint16 port() const { return m_port; }
    qsizetype connectionCount() const { return qsizetype(m_connections.size()); }
    // Sends one text to the connection with that number; nothing when it is gone. A
    // connection already behind by more than the backlog limit is dropped instead.
    void send(const QString &text, qint64 number);

private:
    void upgradePending();
    void acceptPending();
    void accept(QWebSocket *socket);
    void drop(qint64 number);

    QPointer<RemoteHub> m_hub;
    // Accepts the connections and hands them to the WebSocket server for the handshake,
    // so that each socket's options can be set first.
    QTcpServer m_listener;
    QWebSocketServer m_server;
    std::map<qint64, QWebSocket *> m_connections;
    const qint64 m_backlogLimit;
    qint64 m_nextID = firstClientNumber;
    quint16 m_port = 0;
};

} // namespace Remote::Server
