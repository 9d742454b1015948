#include "relay_server.h"

#include "relay_request.h"

#include "core/logging.h"

#include <QWebSocket>

namespace Remote::Relay {

namespace {

// A peer whose unsent backlog grows past one largest message and this margin is not
// reading; it is dropped instead of buffering for it without end.
constexpr qint64 backlogMargin = 4 * 1024 * 1024;

QString peerName(const QWebSocket *socket)
{
    return socket->peerAddress().toString();
}

} // namespace

RelayServer::RelayServer(RelayConfig config, QObject *parent)
    : QObject(parent), m_config(config),
      m_server(QStringLiteral("velmora-relay"), QWebSocketServer::NonSecureMode),
      m_rooms(
          RelayRooms::Limits{config.maxRooms, config.maxClientsPerRoom},
          [this](PeerId peer, const QString &text) { send(peer, text); },
          [this](PeerId peer, const QString &reason) { dropLater(peer, reason); })
{
    m_server.setHandshakeTimeout(m_config.handshakeTimeout);
    connect(&m_server, &QWebSocketServer::newConnection, this, &RelayServer::acceptPending);
    m_pingTimer.setInterval(m_config.pingInterval);
    connect(&m_pingTimer, &QTimer::timeout, this, &RelayServer::pingOrDrop);
    m_clock.start();
}

RelayServer::~RelayServer()
{
    for (const Connection &connection : std::as_const(m_connections)) {
        connection.socket->disconnect(this);
        connection.socket->abort();
        delete connection.socket;
    }
}

Core::Result<void> RelayServer::listen()
{
    if (!m_server.listen(m_config.address, m_config.port))
        return Core::fail(m_server.errorString());
    m_pingTimer.start();
    return {};
}

void RelayServer::acceptPending()
{
    while (m_server.hasPendingConnections()) {
        if (QWebSocket *socket = m_server.nextPendingConnection())
            accept(socket);
    }
}

void RelayServer::accept(QWebSocket *socket)
{
    socket->setParent(this);
    // The smaller limit holds until the connection has shown that it is a host.
    socket->setMaxAllowedIncomingMessageSize(quint64(m_config.maxClientMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(m_config.maxClientMessageBytes));

    const auto request = RelayRequest::fromUrl(socket->requestUrl());
    if (!request) {
        refuse(socket, QStringLiteral("connection"), QStringLiteral("the address names no room"));
        return;
    }
    const bool isHost = request->role == RelayRequest::Role::Host;
    if (isHost) {
        socket->setMaxAllowedIncomingMessageSize(quint64(m_config.maxHostMessageBytes));
        socket->setMaxAllowedIncomingFrameSize(quint64(m_config.maxHostMessageBytes));
    }

    const PeerId peer = m_nextPeer++;
    m_connections.insert(peer, Connection{socket, m_clock.elapsed()});
    connect(socket, &QWebSocket::textMessageReceived, this, [this, peer](const QString &text) {
        if (auto it = m_connections.find(peer); it != m_connections.end())
            it->lastHeard = m_clock.elapsed();
        m_rooms.receive(peer, text);
    });
    const auto heard = [this, peer] {
        if (auto it = m_connections.find(peer); it != m_connections.end())
            it->lastHeard = m_clock.elapsed();
    };
    connect(socket, &QWebSocket::binaryMessageReceived, this, heard);
    connect(socket, &QWebSocket::pong, this, heard);
    connect(socket, &QWebSocket::disconnected, this, [this, peer] { forget(peer); });

    const auto refusal = isHost ? m_rooms.addHost(peer, request->room, request->key)
                                : m_rooms.addClient(peer, request->room);
    if (refusal == RelayRooms::Refusal::None) {
        qCDebug(lcRelay) << (isHost ? "host" : "client") << "joined room"
                         << roomForLog(request->room) << "from" << peerName(socket);
        return;
    }
    m_connections.remove(peer);
    socket->disconnect(this);
    const QString what = (isHost ? QStringLiteral("host connection to room ")
                                 : QStringLiteral("client connection to room ")) +
                         roomForLog(request->room);
    switch (refusal) {
    case RelayRooms::Refusal::WrongKey:
        refuse(socket, what, QStringLiteral("wrong host key"));
        break;
    case RelayRooms::Refusal::TooManyRooms:
        refuse(socket, what,
               QStringLiteral("the relay holds its maximum of %1 rooms").arg(m_config.maxRooms));
        break;
    case RelayRooms::Refusal::RoomFull:
        refuse(socket, what,
               QStringLiteral("the room holds its maximum of %1 clients")
                   .arg(m_config.maxClientsPerRoom));
        break;
    case RelayRooms::Refusal::None:
        break;
    }
}

void RelayServer::refuse(QWebSocket *socket, const QString &what, const QString &why)
{
    qCInfo(lcRelay).noquote() << "refused" << what << "from" << peerName(socket) << "-" << why;
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, why);
    // A peer that never answers the close is cut off after the handshake time-out.
    QTimer::singleShot(m_config.handshakeTimeout, socket, [socket] { socket->abort(); });
}

void RelayServer::forget(PeerId peer)
{
    const auto it = m_connections.find(peer);
    if (it == m_connections.end())
        return;
    QWebSocket *socket = it->socket;
    m_connections.erase(it);
    m_rooms.remove(peer);
    socket->disconnect(this);
    socket->deleteLater();
}

void RelayServer::send(PeerId peer, const QString &text)
{
    const auto it = m_connections.constFind(peer);
    if (it == m_connections.constEnd())
        return;
    it->socket->sendTextMessage(text);
    if (it->socket->bytesToWrite() > m_config.maxHostMessageBytes + backlogMargin)
        dropLater(peer, QStringLiteral("it does not read what is sent to it"));
}

// Closing can report the departure at once, and the rooms may be in the middle of a
// loop over their peers, so the drop waits for the event loop.
void RelayServer::dropLater(PeerId peer, const QString &why)
{
    QMetaObject::invokeMethod(
        this,
        [this, peer, why] {
            const auto it = m_connections.constFind(peer);
            if (it == m_connections.constEnd())
                return;
            QWebSocket *socket = it->socket;
            qCInfo(lcRelay).noquote() << "dropped peer" << peerName(socket) << "-" << why;
            forget(peer);
            socket->abort();
        },
        Qt::QueuedConnection);
}

void RelayServer::pingOrDrop()
{
    const qint64 now = m_clock.elapsed();
    const qint64 silentLimit = 2 * m_config.pingInterval.count();
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (now - it->lastHeard > silentLimit)
            dropLater(it.key(), QStringLiteral("it stopped answering pings"));
        else
            it->socket->ping();
    }
}

} // namespace Remote::Relay
