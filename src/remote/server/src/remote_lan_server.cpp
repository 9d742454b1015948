#include "remote_server/remote_lan_server.h"

#include "remote_protocol/remote_limits.h"

#include <QWebSocket>

namespace Remote::Server {

RemoteLANServer::RemoteLANServer(RemoteHub *hub, QObject *parent, qint64 backlogLimit)
    : QObject(parent), m_hub(hub),
      m_server(QStringLiteral("velmora"), QWebSocketServer::NonSecureMode),
      m_backlogLimit(backlogLimit)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &RemoteLANServer::upgradePending);
    connect(&m_server, &QWebSocketServer::newConnection, this, &RemoteLANServer::acceptPending);
}

RemoteLANServer::~RemoteLANServer()
{
    stop();
}

quint16 RemoteLANServer::start(quint16 port, const QHostAddress &address)
{
    m_listener.close();
    m_port = m_listener.listen(address, port) ? m_listener.serverPort() : 0;
    return m_port;
}

void RemoteLANServer::stop()
{
    m_listener.close();
    m_server.close();
    m_port = 0;
    while (!m_connections.empty())
        drop(m_connections.begin()->first);
}

void RemoteLANServer::upgradePending()
{
    while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
        // Terminal output goes out as many small messages in a row; waiting for the
        // companion's acknowledgement before sending the next (Nagle's algorithm) would
        // hold some of them back by tens of milliseconds.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_server.handleConnection(socket);
    }
}

void RemoteLANServer::acceptPending()
{
    while (m_server.hasPendingConnections()) {
        if (QWebSocket *socket = m_server.nextPendingConnection())
            accept(socket);
    }
}

void RemoteLANServer::accept(QWebSocket *socket)
{
    socket->setParent(this);
    // The listener has no limit of its own: without these a peer could make the socket
    // buffer one endless message.
    socket->setMaxAllowedIncomingMessageSize(
        quint64(Protocol::RemoteLimits::maxOutboundSealedTextBytes));
    socket->setMaxAllowedIncomingFrameSize(
        quint64(Protocol::RemoteLimits::maxOutboundSealedTextBytes));
    const qint64 number = m_nextID++;
    const RemoteClientKey key{RemoteTransport::LocalNetwork, number};
    m_connections.emplace(number, socket);

    connect(socket, &QWebSocket::textMessageReceived, this, [this, key](const QString &text) {
        if (m_hub)
            m_hub->receive(text, key);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, key](const QByteArray &data) {
        if (m_hub && data.isValidUtf8())
            m_hub->receive(QString::fromUtf8(data), key);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, number] { drop(number); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, number](QAbstractSocket::SocketError) { drop(number); });

    if (m_hub) {
        m_hub->attach(key, [self = QPointer<RemoteLANServer>(this), number](const QString &text) {
            if (self)
                self->send(text, number);
        });
    }
}

void RemoteLANServer::send(const QString &text, qint64 number)
{
    const auto it = m_connections.find(number);
    if (it == m_connections.end())
        return;
    // Checked before queueing, so that one large message (a snapshot, a listing) still
    // goes to a companion that keeps up.
    if (it->second->bytesToWrite() > m_backlogLimit) {
        drop(number);
        return;
    }
    it->second->sendTextMessage(text);
}

void RemoteLANServer::drop(qint64 number)
{
    const auto it = m_connections.find(number);
    if (it == m_connections.end())
        return;
    QWebSocket *socket = it->second;
    m_connections.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (m_hub)
        m_hub->detach({RemoteTransport::LocalNetwork, number});
}

} // namespace Remote::Server
