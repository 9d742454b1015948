#include "remote_server/remote_relay_link.h"

#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_relay.h"

#include <QWebSocket>

namespace Remote::Server {

namespace Relay = Protocol::RemoteRelay;

RemoteRelayLink::RemoteRelayLink(RemoteHub *hub, QString relay, QString room, QString hostKey,
                                 QObject *parent, Now now)
    : QObject(parent), m_hub(hub), m_relay(std::move(relay)), m_room(std::move(room)),
      m_hostKey(std::move(hostKey)), m_now(std::move(now))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &RemoteRelayLink::retryIfDue);
}

RemoteRelayLink::~RemoteRelayLink()
{
    stop();
}

void RemoteRelayLink::connectToRelay()
{
    if (m_stopped)
        return;
    const auto url = Relay::hostURL(m_relay, m_room, m_hostKey);
    if (!url)
        return;
    dropSocket();
    m_backoff.cancel();
    m_retry.stop();
    // The WebSocket turns Nagle's algorithm off on the connection it opens (ws and wss
    // alike), as the relay does on its side, so short frames are not held back.
    m_socket = std::make_unique<QWebSocket>();
    QWebSocket *socket = m_socket.get();
    // What the relay forwards from companions is at most one companion message in a
    // frame.
    const auto limit = quint64(Protocol::RemoteLimits::maxOutboundSealedTextBytes + 256);
    socket->setMaxAllowedIncomingMessageSize(limit);
    socket->setMaxAllowedIncomingFrameSize(limit);
    // Relays take small frames only, so long messages go out in pieces.
    socket->setOutgoingFrameSize(quint64(Protocol::RemoteLimits::relayFrameBytes));
    connect(socket, &QWebSocket::connected, this, &RemoteRelayLink::opened);
    connect(socket, &QWebSocket::textMessageReceived, this, &RemoteRelayLink::handle);
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) {
        if (data.isValidUtf8())
            handle(QString::fromUtf8(data));
    });
    connect(socket, &QWebSocket::disconnected, this, &RemoteRelayLink::lost);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { lost(); });
    socket->open(*url);
}

void RemoteRelayLink::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_backoff.cancel();
    m_retry.stop();
    detachClients();
    dropSocket();
    setOnline(false);
}

void RemoteRelayLink::opened()
{
    setOnline(true);
    m_backoff.opened();
}

void RemoteRelayLink::lost()
{
    if (m_stopped)
        return;
    setOnline(false);
    detachClients();
    dropSocket();
    const auto now = m_now();
    const auto due = m_backoff.lost(now);
    m_retry.start(std::chrono::duration_cast<std::chrono::milliseconds>(due - now));
}

void RemoteRelayLink::retryIfDue()
{
    const auto now = m_now();
    if (m_backoff.takeDue(now)) {
        connectToRelay();
        return;
    }
    if (const auto due = m_backoff.due())
        m_retry.start(std::chrono::duration_cast<std::chrono::milliseconds>(*due - now));
}

void RemoteRelayLink::handle(const QString &text)
{
    const auto event = Relay::HostEvent::fromText(text);
    if (!event || !m_hub)
        return;
    const RemoteClientKey key{RemoteTransport::Relay, event->client};
    switch (event->kind) {
    case Relay::HostEvent::Kind::Payload:
        m_hub->receive(event->sealed, key);
        break;
    case Relay::HostEvent::Kind::Open:
        m_hub->attach(key, [self = QPointer<RemoteRelayLink>(this),
                            client = event->client](const QString &sealed) {
            if (self)
                self->send(sealed, client);
        });
        break;
    case Relay::HostEvent::Kind::Close:
        m_hub->detach(key);
        break;
    }
}

void RemoteRelayLink::send(const QString &text, qint64 client)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(Relay::hostFrame(client, text));
}

// The relay's client numbers mean nothing once the connection that gave them is gone.
// Only relay clients go; local-network clients of the same numbers stay.
void RemoteRelayLink::detachClients()
{
    if (m_hub)
        m_hub->detachAll(RemoteTransport::Relay);
}

// The socket may be the one whose signal is being handled, so it is deleted later, and
// it says nothing more to this link.
void RemoteRelayLink::dropSocket()
{
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket.release();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void RemoteRelayLink::setOnline(bool online)
{
    if (m_online == online)
        return;
    m_online = online;
    Q_EMIT onlineChanged(online);
}

} // namespace Remote::Server
