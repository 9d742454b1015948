#include "relay_server.h"

#include "relay_request.h"

#include "core/logging.h"

#include <QWebSocket>

namespace Remote::Relay {

namespace {

// A peer whose unsent backlog grows past one largest message and this margin is not
// reading; it is dropped instead of buffering for it without end.
constexpr qint64 backlogMargin = 4 * 1024 * 1024;

// A WebSocket frame header is at most 14 bytes.
constexpr qint64 frameHeaderRoom = 64;

QString peerName(const QWebSocket *socket)
{
    return socket->peerAddress().toString();
}

} // namespace

RelayServer::RelayServer(RelayConfig config, QObject *parent)
    : QObject(parent), m_config(config),
      m_server(QStringLiteral("velmora-relay"), QWebSocketServer::NonSecureMode),
      m_rooms(
          RelayRooms::Limits{config.maxRooms, config.maxClientsPerRoom, config.maxRoomsPerAddress,
                             config.keyHold},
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

bool RelayServer::admits(const QString &address, QWebSocket *socket)
{
    if (m_connections.size() >= m_config.maxConnections) {
        refuse(socket, QStringLiteral("connection"),
               QStringLiteral("the relay holds its maximum of %1 connections")
                   .arg(m_config.maxConnections));
        return false;
    }
    if (m_perAddress.value(address) >= m_config.maxConnectionsPerAddress) {
        refuse(socket, QStringLiteral("connection"),
               QStringLiteral("the address holds its maximum of %1 connections")
                   .arg(m_config.maxConnectionsPerAddress));
        return false;
    }
    return true;
}

void RelayServer::accept(QWebSocket *socket)
{
    socket->setParent(this);
    // The smaller limit holds until the connection has shown that it is a host.
    socket->setMaxAllowedIncomingMessageSize(quint64(m_config.maxClientMessageBytes));
    // A frame is only handed over once it is whole, so its bytes cannot be counted while
    // they arrive; small frames and a read buffer just large enough for one keep that
    // uncounted part small. Larger messages come in several frames, which are counted.
    socket->setMaxAllowedIncomingFrameSize(quint64(m_config.maxFrameBytes));
    socket->setReadBufferSize(m_config.maxFrameBytes + frameHeaderRoom);
    const QString address = peerName(socket);
    if (!admits(address, socket))
        return;

    const auto request = RelayRequest::fromUrl(socket->requestUrl());
    if (!request) {
        refuse(socket, QStringLiteral("connection"), QStringLiteral("the address names no room"));
        return;
    }
    const bool isHost = request->role == RelayRequest::Role::Host;
    if (isHost)
        socket->setMaxAllowedIncomingMessageSize(quint64(m_config.maxHostMessageBytes));

    const PeerId peer = m_nextPeer++;
    m_connections.insert(peer, Connection{socket, m_clock.elapsed(), address, 0, 0});
    ++m_perAddress[address];
    connect(
        socket, &QWebSocket::textFrameReceived, this,
        [this, peer](const QString &frame, bool last) { countArriving(peer, frame.size(), last); });
    connect(socket, &QWebSocket::binaryFrameReceived, this,
            [this, peer](const QByteArray &frame, bool last) {
                countArriving(peer, frame.size(), last);
            });
    connect(socket, &QWebSocket::bytesWritten, this,
            [this, peer](qint64 bytes) { countWritten(peer, bytes); });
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

    const auto now = RelayRooms::Clock::now();
    const auto refusal = isHost ? m_rooms.addHost(peer, request->room, request->key, address, now)
                                : m_rooms.addClient(peer, request->room, now);
    if (refusal == RelayRooms::Refusal::None) {
        qCDebug(lcRelay) << (isHost ? "host" : "client") << "joined room"
                         << roomForLog(request->room) << "from" << peerName(socket);
        return;
    }
    m_connections.remove(peer);
    if (--m_perAddress[address] <= 0)
        m_perAddress.remove(address);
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
    case RelayRooms::Refusal::TooManyRoomsFromAddress:
        refuse(socket, what,
               QStringLiteral("the address hosts its maximum of %1 rooms")
                   .arg(m_config.maxRoomsPerAddress));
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
    m_buffered -= it->arriving + it->queued;
    if (--m_perAddress[it->address] <= 0)
        m_perAddress.remove(it->address);
    m_connections.erase(it);
    m_rooms.remove(peer, RelayRooms::Clock::now());
    socket->disconnect(this);
    socket->deleteLater();
}

void RelayServer::send(PeerId peer, const QString &text)
{
    const auto it = m_connections.find(peer);
    if (it == m_connections.end())
        return;
    it->socket->sendTextMessage(text);
    if (it->socket->bytesToWrite() > m_config.maxHostMessageBytes + backlogMargin) {
        dropLater(peer, QStringLiteral("it does not read what is sent to it"));
        return;
    }
    // Base64 texts and frames are ASCII: one byte a character, plus the frame header.
    const qint64 bytes = text.size() + 14;
    it->queued += bytes;
    spend(peer, bytes);
}

void RelayServer::countArriving(PeerId peer, qint64 bytes, bool last)
{
    const auto it = m_connections.find(peer);
    if (it == m_connections.end())
        return;
    if (last) {
        m_buffered -= it->arriving;
        it->arriving = 0;
        return;
    }
    it->arriving += bytes;
    spend(peer, bytes);
}

void RelayServer::countWritten(PeerId peer, qint64 bytes)
{
    const auto it = m_connections.find(peer);
    if (it == m_connections.end())
        return;
    const qint64 done = qMin(bytes, it->queued);
    it->queued -= done;
    m_buffered -= done;
}

// Adds bytes held for a peer; the peer that would take the relay past its budget is the
// one dropped, so one greedy peer cannot starve the others of memory.
void RelayServer::spend(PeerId peer, qint64 bytes)
{
    m_buffered += bytes;
    if (m_buffered > m_config.bufferBudgetBytes)
        dropLater(peer, QStringLiteral("the relay's buffer budget is spent"));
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
