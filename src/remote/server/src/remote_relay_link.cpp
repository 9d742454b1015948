#include "remote_server/remote_relay_link.h"

#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_relay.h"

#include <QHostAddress>
#include <QWebSocket>

#include <algorithm>

namespace Remote::Server {

namespace Relay = Protocol::RemoteRelay;

RemoteRelayLink::RemoteRelayLink(RemoteHub *hub, QString relay, QString room, QString hostKey,
                                 QObject *parent, Now now, Timing timing)
    : QObject(parent), m_hub(hub), m_relay(std::move(relay)), m_room(std::move(room)),
      m_hostKey(std::move(hostKey)), m_now(std::move(now)),
      m_heartbeat(timing.pingInterval, timing.answerTimeout)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &RemoteRelayLink::retryIfDue);
    m_beat.setSingleShot(true);
    connect(&m_beat, &QTimer::timeout, this, &RemoteRelayLink::beat);
}

bool RemoteRelayLink::isSafeAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("wss"))
        return true;
    if (scheme != QLatin1String("ws"))
        return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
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
    if (!isSafeAddress(*url)) {
        setStatus(RelayStatus::InsecureAddress);
        return;
    }
    dropSocket();
    m_accepted = false;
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
    // Long messages go out in pieces, which relays that keep their frames small take too.
    socket->setOutgoingFrameSize(quint64(Protocol::RemoteLimits::relayFrameBytes));
    connect(socket, &QWebSocket::connected, this, &RemoteRelayLink::opened);
    connect(socket, &QWebSocket::pong, this, &RemoteRelayLink::heard);
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        heard();
        handle(text);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) {
        heard();
        if (data.isValidUtf8())
            handle(QString::fromUtf8(data));
    });
    connect(socket, &QWebSocket::disconnected, this, &RemoteRelayLink::lost);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { lost(); });
    // The handshake itself gets as long as an answer to a ping.
    m_heartbeat.awaitAnswer(m_now());
    planBeat();
    socket->open(*url);
}

void RemoteRelayLink::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_backoff.cancel();
    m_retry.stop();
    m_beat.stop();
    detachClients();
    dropSocket();
    if (m_status == RelayStatus::Online)
        setStatus(RelayStatus::Offline);
}

// The handshake is done; whether the relay took the host shows in its first answer.
void RemoteRelayLink::opened()
{
    if (!m_socket)
        return;
    m_socket->ping();
    m_heartbeat.awaitAnswer(m_now());
    planBeat();
}

// The beat timer stays as planned: when it fires it finds the later time and waits on.
void RemoteRelayLink::heard()
{
    m_heartbeat.heard(m_now());
    if (m_accepted)
        return;
    m_accepted = true;
    m_backoff.opened();
    setStatus(RelayStatus::Online);
}

void RemoteRelayLink::beat()
{
    switch (m_heartbeat.check(m_now())) {
    case RelayHeartbeat::Due::Nothing:
        break;
    case RelayHeartbeat::Due::Ping:
        if (m_socket)
            m_socket->ping();
        break;
    case RelayHeartbeat::Due::Lost:
        lost();
        return;
    }
    planBeat();
}

void RemoteRelayLink::planBeat()
{
    const auto wait = m_heartbeat.next() - m_now();
    m_beat.start(std::max(std::chrono::milliseconds(0),
                          std::chrono::duration_cast<std::chrono::milliseconds>(wait)));
}

void RemoteRelayLink::lost()
{
    if (m_stopped)
        return;
    m_beat.stop();
    // A relay that closes a connection it never answered on turned the host away; it
    // says so with a policy code (or one of its own).
    const int code = m_socket ? int(m_socket->closeCode()) : 0;
    const bool refused =
        !m_accepted && (code == QWebSocketProtocol::CloseCodePolicyViolated || code >= 4000);
    setStatus(refused ? RelayStatus::Refused : RelayStatus::Offline);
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
                            client = event->client](const QByteArray &sealed) {
            if (self)
                self->send(sealed, client);
        });
        break;
    case Relay::HostEvent::Kind::Close:
        m_hub->detach(key);
        break;
    }
}

void RemoteRelayLink::send(const QByteArray &sealed, qint64 client)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || m_overflowed)
        return;
    if (m_socket->bytesToWrite() > backlogBytes) {
        // Given up once the hub, which is sending now, has finished walking its clients.
        m_overflowed = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_overflowed)
                    lost();
            },
            Qt::QueuedConnection);
        return;
    }
    m_socket->sendTextMessage(QString::fromUtf8(Relay::hostFrameUtf8(client, sealed)));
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
    m_overflowed = false;
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket.release();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void RemoteRelayLink::setStatus(RelayStatus status)
{
    if (m_status == status)
        return;
    const bool wasOnline = isOnline();
    m_status = status;
    Q_EMIT statusChanged(status);
    if (wasOnline != isOnline())
        Q_EMIT onlineChanged(isOnline());
}

} // namespace Remote::Server
