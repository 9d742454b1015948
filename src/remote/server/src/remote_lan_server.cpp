#include "remote_server/remote_lan_server.h"

#include "remote_protocol/remote_limits.h"

#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <memory>
#include <utility>

namespace Remote::Server {

namespace {

// An IPv4 peer may show up in its IPv6-mapped form; both are one address.
QString addressKey(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// One TCP connection among those of the listener: its peer's address and port.
QString connectionKey(const QHostAddress &address, quint16 port)
{
    return addressKey(address) + QLatin1Char(' ') + QString::number(port);
}

// One whole text frame, unmasked as a server's frames are (RFC 6455, 5.2).
QByteArray textFrame(const QByteArray &text)
{
    char header[10];
    qsizetype size = 2;
    const auto length = quint64(text.size());
    header[0] = char(0x81); // final fragment, text
    if (length < 126) {
        header[1] = char(length);
    } else if (length <= 0xFFFF) {
        header[1] = char(126);
        header[2] = char(length >> 8);
        header[3] = char(length);
        size = 4;
    } else {
        header[1] = char(127);
        for (int i = 0; i < 8; ++i)
            header[2 + i] = char(length >> (8 * (7 - i)));
        size = 10;
    }
    QByteArray frame;
    frame.reserve(size + text.size());
    frame.append(header, size).append(text);
    return frame;
}

} // namespace

RemoteLANServer::RemoteLANServer(RemoteHub *hub, QObject *parent, Limits limits)
    : QObject(parent), m_hub(hub),
      m_server(QStringLiteral("velmora"), QWebSocketServer::NonSecureMode), m_limits(limits)
{
    m_server.setHandshakeTimeout(m_limits.proofTimeout);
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
        const QString address = addressKey(socket->peerAddress());
        if (m_open >= m_limits.maxConnections ||
            m_openPerAddress.value(address) >= m_limits.maxConnectionsPerAddress) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        track(socket, address);
        // A connection whose handshake failed is never accepted; its entry is dropped here.
        m_handshaking.removeIf([](const auto &entry) { return entry.value().isNull(); });
        m_handshaking.insert(connectionKey(socket->peerAddress(), socket->peerPort()), socket);
        // Terminal output goes out as many small messages in a row; waiting for the
        // companion's acknowledgement before sending the next (Nagle's algorithm) would
        // hold some of them back by tens of milliseconds.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_server.handleConnection(socket);
    }
}

// The TCP connection is counted until it ends, whoever owns it by then (the WebSocket
// server while the handshake runs, the upgraded socket after).
void RemoteLANServer::track(QTcpSocket *socket, const QString &address)
{
    ++m_open;
    ++m_openPerAddress[address];
    auto ended = std::make_shared<bool>(false);
    const auto end = [this, ended, address] {
        if (std::exchange(*ended, true))
            return;
        --m_open;
        if (--m_openPerAddress[address] <= 0)
            m_openPerAddress.remove(address);
    };
    connect(socket, &QAbstractSocket::disconnected, this, end);
    connect(socket, &QObject::destroyed, this, end);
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
    auto *beatTimer = new QTimer(socket);
    beatTimer->setSingleShot(true);
    connect(beatTimer, &QTimer::timeout, this, [this, number] { beat(number); });
    m_connections.emplace(
        number,
        Connection{socket,
                   m_handshaking.take(connectionKey(socket->peerAddress(), socket->peerPort())),
                   RelayHeartbeat(m_limits.pingInterval, m_limits.answerTimeout), beatTimer});

    // Whatever arrives shows the peer is still there. Until a message of its own has
    // opened, the time allowed for that is its only limit.
    connect(socket, &QWebSocket::textMessageReceived, this, [this, key](const QString &text) {
        if (m_hub)
            m_hub->receive(text, key);
        heard(key.number);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, key](const QByteArray &data) {
        if (m_hub && data.isValidUtf8())
            m_hub->receive(QString::fromUtf8(data), key);
        heard(key.number);
    });
    connect(socket, &QWebSocket::pong, this, [this, number] { heard(number); });
    connect(socket, &QWebSocket::disconnected, this, [this, number] { drop(number); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, number](QAbstractSocket::SocketError) { drop(number); });

    if (m_hub) {
        m_hub->attach(
            key,
            [self = QPointer<RemoteLANServer>(this), number](const QByteArray &sealed) {
                if (self)
                    self->send(sealed, number);
            },
            RemoteHub::Counting::AfterFirstMessage);
    }
    // The timer goes with the socket, so a connection that ends early leaves nothing.
    auto *proof = new QTimer(socket);
    proof->setSingleShot(true);
    connect(proof, &QTimer::timeout, this, [this, number] { dropUnproven(number); });
    proof->start(m_limits.proofTimeout);
}

void RemoteLANServer::dropUnproven(qint64 number)
{
    if (m_hub && m_hub->isCounted({RemoteTransport::LocalNetwork, number}))
        return;
    drop(number);
}

void RemoteLANServer::heard(qint64 number)
{
    const auto it = m_connections.find(number);
    if (it == m_connections.end() || !m_hub ||
        !m_hub->isCounted({RemoteTransport::LocalNetwork, number}))
        return;
    RelayHeartbeat &heartbeat = it->second.heartbeat;
    // The timer waits for the answer to a ping; the next ping is due sooner than that.
    // Otherwise a timer already running finds the later time when it fires and waits on.
    const bool wasAwaiting = heartbeat.isAwaitingAnswer();
    heartbeat.heard(RelayHeartbeat::Clock::now());
    if (wasAwaiting || !it->second.beat->isActive())
        planBeat(number);
}

void RemoteLANServer::beat(qint64 number)
{
    const auto it = m_connections.find(number);
    if (it == m_connections.end())
        return;
    switch (it->second.heartbeat.check(RelayHeartbeat::Clock::now())) {
    case RelayHeartbeat::Due::Nothing:
        break;
    case RelayHeartbeat::Due::Ping:
        it->second.socket->ping();
        break;
    case RelayHeartbeat::Due::Lost:
        drop(number);
        return;
    }
    planBeat(number);
}

void RemoteLANServer::planBeat(qint64 number)
{
    const auto it = m_connections.find(number);
    if (it == m_connections.end())
        return;
    const auto wait = it->second.heartbeat.next() - RelayHeartbeat::Clock::now();
    it->second.beat->start(
        std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(wait)));
}

void RemoteLANServer::send(const QByteArray &text, qint64 number)
{
    const auto it = m_connections.find(number);
    if (it == m_connections.end())
        return;
    const Connection &connection = it->second;
    // Checked before queueing, so that one large message (a snapshot, a listing) still
    // goes to a companion that keeps up.
    if (connection.socket->bytesToWrite() > m_limits.backlogBytes) {
        drop(number);
        return;
    }
    if (!connection.wire) {
        connection.socket->sendTextMessage(QString::fromUtf8(text));
        return;
    }
    // The WebSocket would take the text only as wide text and convert it back to UTF-8
    // for every connection. Its frames go whole into the TCP socket's buffer, so a frame
    // written there directly cannot come between the bytes of one of its own. The hub
    // gives every client of a message the same bytes: they are framed once, and each
    // socket's buffer shares that one frame.
    if (!m_framedText.isSharedWith(text) || m_frame.isEmpty()) {
        m_framedText = text;
        m_frame = textFrame(text);
    }
    // Written at once: the socket would otherwise send one frame per turn of the event
    // loop.
    connection.wire->write(m_frame);
    connection.wire->flush();
}

void RemoteLANServer::drop(qint64 number)
{
    const auto it = m_connections.find(number);
    if (it == m_connections.end())
        return;
    QWebSocket *socket = it->second.socket;
    m_connections.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (m_hub)
        m_hub->detach({RemoteTransport::LocalNetwork, number});
}

} // namespace Remote::Server
