/*
 * Runs the relay over Qt's event loop. A QTcpServer subclass hands each accepted descriptor to
 * acceptDescriptor, a poller reports readiness to ready, and each RelayPeer's reads call back
 * upgraded and textReceived, which feed RelayRooms. The rooms' sends and closes come back through
 * send and closeLater. A connection counts as waiting until admitted, then against the admitted
 * and per-address caps. A full receiver queue pauses the peer being read until it halves, a shared
 * budget drops the peer whose bytes would pass it, and three timers drop late handshakes, silent
 * peers and peers that take nothing.
 */
#include "relay_server.h"

#include "relay_request.h"

#include "core/logging.h"

#include <QTcpServer>
#include <QUrl>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Remote::Relay {

namespace {

// Hands each accepted socket over as a bare descriptor; the relay reads it itself.
class SocketListener : public QTcpServer
{
public:
    explicit SocketListener(std::function<void(qintptr)> accepted) : m_accepted(std::move(accepted))
    {
    }

protected:
    // Overriding incomingConnection keeps QTcpServer from wrapping the descriptor in a QTcpSocket.
    // The callback owns it from here.
    void incomingConnection(qintptr descriptor) override { m_accepted(descriptor); }

private:
    std::function<void(qintptr)> m_accepted;
};

QString peerAddress(int descriptor)
{
    sockaddr_storage storage{};
    socklen_t size = sizeof(storage);
    // Peers whose address cannot be read all count under "unknown" and share one per-address cap.
    if (getpeername(descriptor, reinterpret_cast<sockaddr *>(&storage), &size) != 0)
        return QStringLiteral("unknown");
    QHostAddress address(reinterpret_cast<const sockaddr *>(&storage));
    // An IPv4 peer on a dual-stack socket shows as ::ffff:a.b.c.d. It is turned into plain
    // a.b.c.d, so both forms count as one address.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    return address.toString();
}

void decrement(QHash<QString, qsizetype> &counts, const QString &key)
{
    // Entries that reach zero are removed, so the hashes hold only addresses that have
    // connections.
    if (--counts[key] <= 0)
        counts.remove(key);
}

} // namespace

RelayServer::RelayServer(RelayConfig config, QObject *parent) : RelayServer(config, {}, parent) {}

RelayServer::RelayServer(RelayConfig config, Clock clock, QObject *parent)
    : QObject(parent), m_config(config),
      m_listener(std::make_unique<SocketListener>([this](qintptr fd) { acceptDescriptor(fd); })),
      m_poller([this](quint64 id, bool readable, bool writable, bool failed) {
          ready(id, readable, writable, failed);
      }),
      m_rooms(
          RelayRooms::Limits{config.maxRooms, config.maxClientsPerRoom, config.maxRoomsPerAddress,
                             config.keyHold, config.maxHeldNames},
          [this](PeerId peer, const TextPieces &text) { send(peer, text); },
          [this](PeerId peer, const QString &reason) { closeLater(peer, reason); })
{
    m_pingTimer.setInterval(m_config.pingInterval);
    connect(&m_pingTimer, &QTimer::timeout, this, &RelayServer::pingOrDrop);
    // Handshake deadlines are checked a few times within the time allowed.
    m_sweepTimer.setInterval(std::clamp(m_config.handshakeTimeout / 4,
                                        std::chrono::milliseconds(25),
                                        std::chrono::milliseconds(1000)));
    // With a 2 s handshake time-out the sweep runs every 500 ms. With 60 s it is held to 1 s, and
    // with 50 ms raised to 25 ms.
    connect(&m_sweepTimer, &QTimer::timeout, this, &RelayServer::sweep);
    // Read time limits are checked a few times within the time allowed.
    m_stallTimer.setInterval(std::clamp(m_config.readTimeout / 4, std::chrono::milliseconds(25),
                                        std::chrono::milliseconds(1000)));
    connect(&m_stallTimer, &QTimer::timeout, this, &RelayServer::dropStalled);
    m_elapsed.start();
    // A caller's clock replaces the elapsed timer, which lets tests set the time. Deadlines,
    // silences and stalls are all in its milliseconds.
    m_clock = clock ? std::move(clock) : Clock([this] { return m_elapsed.elapsed(); });
}

RelayServer::~RelayServer()
{
    // Accepting stops before the connections are torn down.
    m_listener->close();
    m_connections.clear();
}

Core::Result<void> RelayServer::listen()
{
    // Without a working poller no socket could be watched, so nothing is listened on.
    if (!m_poller.isValid())
        return Core::fail(QStringLiteral("cannot watch sockets"));
    if (!m_listener->listen(m_config.address, m_config.port))
        return Core::fail(m_listener->errorString());
    // The sweep timer is not started here. It starts with the first accepted connection and stops
    // when none waits.
    m_pingTimer.start();
    m_stallTimer.start();
    return {};
}

QHostAddress RelayServer::address() const
{
    return m_listener->serverAddress();
}

quint16 RelayServer::port() const
{
    return m_listener->serverPort();
}

// Connections still in their handshake count against their own caps, so that peers that
// never finish one cannot hold descriptors without bound.
void RelayServer::acceptDescriptor(qintptr descriptor)
{
    const int fd = int(descriptor);
    const QString address = peerAddress(fd);
    // Only handshakes in progress count here. Admitted connections are checked against the same
    // numbers in admits.
    if (m_waiting >= m_config.maxConnections ||
        m_waitingPerAddress.value(address) >= m_config.maxConnectionsPerAddress) {
        qCDebug(lcRelay).noquote()
            << "refused connection from" << address << "- too many handshakes under way";
        ::close(fd);
        return;
    }
    // Non-blocking, so RelayPeer's reads and writes return at once instead of stalling the loop.
    // TCP_NODELAY sends small frames without waiting to coalesce them.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    const PeerId id = m_nextPeer++;
    auto connection = std::make_shared<Connection>();
    connection->peer = std::make_unique<RelayPeer>(fd);
    connection->peer->setMessageLimit(m_config.maxClientMessageBytes);
    connection->address = address;
    // The handshake must finish by this point on m_clock; sweep forgets the connection after it.
    connection->deadline = m_clock() + m_config.handshakeTimeout.count();
    if (!m_poller.add(fd, id))
        return; // the peer closes its descriptor
    // Stored only once the poller watches the descriptor, so every stored connection gets events.
    m_connections.insert(id, std::move(connection));
    ++m_waiting;
    ++m_waitingPerAddress[address];
    if (!m_sweepTimer.isActive())
        m_sweepTimer.start();
}

qsizetype RelayServer::heldBackCount() const
{
    return std::count_if(m_connections.cbegin(), m_connections.cend(),
                         [](const auto &connection) { return !connection->waitingFor.isEmpty(); });
}

void RelayServer::ready(PeerId id, bool readable, bool writable, bool failed)
{
    const auto found = m_connections.constFind(id);
    if (found == m_connections.constEnd())
        return;
    // The copy keeps the connection and its peer alive through this call, even if it leaves
    // m_connections meanwhile.
    const std::shared_ptr<Connection> connection = *found;
    RelayPeer &peer = *connection->peer;
    // Queued bytes go out before reading. A broken write forgets the connection without a logged
    // reason.
    if (writable && !peer.flush()) {
        forget(id);
        return;
    }
    // A peer held back is read only to the end of a failed connection: an event that says
    // it is readable was fetched before it was held back.
    if (readable && (failed || !peer.isReadPaused())) {
        // The Listener calls give only the RelayPeer, so m_reading tells upgraded, textReceived
        // and send which connection is being read.
        m_reading = id;
        const RelayPeer::ReadOutcome outcome = peer.readAvailable(*this);
        m_reading = 0;
        // Any read counts as hearing from the peer, for pingOrDrop.
        connection->lastHeard = m_clock();
        if (outcome.over) {
            finish(id, outcome.why);
            return;
        }
    }
    // The connection may have left m_connections during the read, so its bookkeeping is only
    // updated while it is still there.
    if (m_connections.contains(id))
        wrote(id, *connection);
}

void RelayServer::upgraded(RelayPeer &, const WebSocket::Handshake &handshake)
{
    const auto found = m_connections.constFind(m_reading);
    if (found == m_connections.constEnd())
        return;
    Connection &connection = **found;
    if (!admits(connection))
        return;
    const auto request =
        RelayRequest::fromUrl(QUrl::fromEncoded(QByteArray("ws://relay") + handshake.target));
    if (!request) {
        refuse(connection, QStringLiteral("connection"),
               QStringLiteral("the address names no room"));
        return;
    }
    admit(m_reading, connection, *request);
}

bool RelayServer::admits(Connection &connection)
{
    // The admitted count is checked only at the upgrade; until then a connection counts among
    // those waiting.
    if (m_admitted >= m_config.maxConnections) {
        refuse(connection, QStringLiteral("connection"),
               QStringLiteral("the relay holds its maximum of %1 connections")
                   .arg(m_config.maxConnections));
        return false;
    }
    if (m_perAddress.value(connection.address) >= m_config.maxConnectionsPerAddress) {
        refuse(connection, QStringLiteral("connection"),
               QStringLiteral("the address holds its maximum of %1 connections")
                   .arg(m_config.maxConnectionsPerAddress));
        return false;
    }
    return true;
}

void RelayServer::admit(PeerId id, Connection &connection, const RelayRequest &request)
{
    const bool isHost = request.role == RelayRequest::Role::Host;
    // The message limit follows the role once it is known.
    connection.peer->setMessageLimit(isHost ? m_config.maxHostMessageBytes
                                            : m_config.maxClientMessageBytes);
    // Admitted first, so that the rooms' greetings reach the new peer.
    connection.admitted = true;
    // Reservations run on the steady clock, not on m_clock.
    const auto now = RelayRooms::Clock::now();
    const auto refusal =
        isHost ? m_rooms.addHost(id, request.room, request.key, connection.address, now)
               : m_rooms.addClient(id, request.room, now);
    if (refusal == RelayRooms::Refusal::None) {
        // The connection moves from the waiting counts to the admitted ones.
        ++m_admitted;
        ++m_perAddress[connection.address];
        --m_waiting;
        decrement(m_waitingPerAddress, connection.address);
        qCDebug(lcRelay).noquote() << (isHost ? "host" : "client") << "joined room"
                                   << roomForLog(request.room) << "from" << connection.address;
        return;
    }
    // Refused: it stays counted as waiting until its connection ends or sweep finds its deadline
    // passed.
    connection.admitted = false;
    const QString what = (isHost ? QStringLiteral("host connection to room ")
                                 : QStringLiteral("client connection to room ")) +
                         roomForLog(request.room);
    switch (refusal) {
    case RelayRooms::Refusal::WrongKey:
        refuse(connection, what, QStringLiteral("wrong host key"));
        break;
    case RelayRooms::Refusal::TooManyRooms:
        refuse(connection, what,
               QStringLiteral("the relay holds its maximum of %1 rooms").arg(m_config.maxRooms));
        break;
    case RelayRooms::Refusal::TooManyRoomsFromAddress:
        refuse(connection, what,
               QStringLiteral("the address hosts its maximum of %1 rooms")
                   .arg(m_config.maxRoomsPerAddress));
        break;
    case RelayRooms::Refusal::RoomFull:
        refuse(connection, what,
               QStringLiteral("the room holds its maximum of %1 clients")
                   .arg(m_config.maxClientsPerRoom));
        break;
    // Never reached, since success returned above.
    case RelayRooms::Refusal::None:
        break;
    }
}

// The peer gets a close frame with the reason; one that never answers it is cut off
// after the handshake time-out.
void RelayServer::refuse(Connection &connection, const QString &what, const QString &why)
{
    qCInfo(lcRelay).noquote() << "refused" << what << "from" << connection.address << "-" << why;
    connection.peer->close(WebSocket::CloseCode::PolicyViolated, why.toUtf8());
    // The deadline restarts, giving the peer one handshake time-out to answer the close.
    connection.deadline = m_clock() + m_config.handshakeTimeout.count();
}

void RelayServer::textReceived(RelayPeer &, QByteArrayView text, const WebSocket::TextScan &scan)
{
    const auto found = m_connections.constFind(m_reading);
    // Texts from connections not admitted, still in the handshake or refused, are dropped.
    if (found != m_connections.constEnd() && (*found)->admitted)
        m_rooms.receive(m_reading, text, scan);
}

void RelayServer::send(PeerId id, const TextPieces &text)
{
    const auto found = m_connections.constFind(id);
    if (found == m_connections.constEnd())
        return;
    Connection &connection = **found;
    // Only admitted, open peers are written to, so a closing peer gets no further texts.
    if (!connection.admitted || connection.peer->state() != RelayPeer::State::Open)
        return;
    if (!connection.peer->sendText(text)) {
        dropLater(id, {});
        return;
    }
    // The peer being read sent this; it waits while the queue is full.
    if (connection.peer->queuedBytes() > m_config.queueLimitBytes && m_reading != 0 &&
        m_reading != id)
        holdBack(m_reading, id, connection);
    // With queueLimitBytes 1 MiB, a receiver holding 1.2 MiB pauses the peer being read, and wrote
    // frees it once the receiver is down to 512 KiB.
    wrote(id, connection);
}

// Watches for room in the socket while bytes wait, times how long the peer takes nothing,
// lets those it held back be read again once half its queue has gone, and counts the
// bytes.
void RelayServer::wrote(PeerId id, Connection &connection)
{
    const RelayPeer &peer = *connection.peer;
    // took tells whether the kernel took any bytes since the last look.
    const bool took = peer.sentBytes() != connection.sentSeen;
    connection.sentSeen = peer.sentBytes();
    // Its waiting state puts the id into m_backlogged, which dropStalled checks.
    connection.reading.update(peer.hasQueued(), took, m_clock());
    if (connection.reading.isWaiting())
        m_backlogged.insert(id);
    else
        m_backlogged.remove(id);
    // Freeing only at half the limit keeps a receiver near the limit from pausing and freeing
    // senders on every frame.
    if (!connection.holding.isEmpty() && peer.queuedBytes() <= m_config.queueLimitBytes / 2)
        release(id, connection);
    rewatch(id, connection);
    recount(id, connection);
}

void RelayServer::holdBack(PeerId sender, PeerId receiver, Connection &full)
{
    const auto found = m_connections.constFind(sender);
    if (found == m_connections.constEnd())
        return;
    Connection &held = **found;
    // A sender is held once per receiver, however many texts it sends to it.
    if (held.waitingFor.contains(receiver))
        return;
    held.waitingFor.insert(receiver);
    full.holding.append(sender);
    held.peer->pauseReading(true);
    rewatch(sender, held);
}

// The peers held back for the receiver are read again, unless another full queue still
// holds them. A peer not read was not heard either: its silence starts now.
void RelayServer::release(PeerId receiver, Connection &drained)
{
    // holding is emptied before the loop, so nothing is released twice.
    const QList<PeerId> held = std::exchange(drained.holding, {});
    for (const PeerId sender : held) {
        const auto found = m_connections.constFind(sender);
        if (found == m_connections.constEnd())
            continue;
        Connection &connection = **found;
        connection.waitingFor.remove(receiver);
        // A sender waiting for another full receiver stays paused.
        if (!connection.waitingFor.isEmpty())
            continue;
        connection.peer->pauseReading(false);
        connection.lastHeard = m_clock();
        rewatch(sender, connection);
    }
}

// Reads while the peer is not held back, writes while bytes wait for it.
void RelayServer::rewatch(PeerId id, Connection &connection)
{
    const bool reads = !connection.peer->isReadPaused();
    const bool writes = connection.peer->hasQueued();
    // The poller is told only when the wanted events change.
    if (reads == connection.watchingReads && writes == connection.watchingWrites)
        return;
    m_poller.watch(connection.peer->descriptor(), id, reads, writes);
    connection.watchingReads = reads;
    connection.watchingWrites = writes;
}

// The peer whose bytes would take the relay past its budget is the one dropped, so one
// greedy peer cannot starve the others of memory.
void RelayServer::recount(PeerId id, Connection &connection)
{
    // Capacities are counted, not contents, since that is the memory held.
    const qint64 held = connection.peer->arrivingBytes() + connection.peer->queuedBytes();
    // Only the change is applied: counted 100 and held 300 add 200 to m_buffered.
    m_buffered += held - connection.counted;
    const bool grew = held > connection.counted;
    connection.counted = held;
    // Only a connection that grew can be dropped here, so one that shrinks never is.
    if (grew && m_buffered > m_config.bufferBudgetBytes)
        dropLater(id, QStringLiteral("the relay's buffer budget is spent"));
}

// The rooms may be in the middle of a loop over their peers, so the drop waits for the
// event loop. A drop with a reason is logged; one without is a connection that broke.
void RelayServer::dropLater(PeerId id, const QString &why)
{
    // Qt::QueuedConnection runs finish later from the event loop, after the current call returns.
    QMetaObject::invokeMethod(
        this, [this, id, why] { finish(id, why); }, Qt::QueuedConnection);
}

void RelayServer::closeLater(PeerId id, const QString &why)
{
    const auto found = m_connections.constFind(id);
    if (found == m_connections.constEnd())
        return;
    (*found)->peer->close(WebSocket::CloseCode::PolicyViolated, why.toUtf8());
    dropLater(id, why);
}

void RelayServer::finish(PeerId id, const QString &why)
{
    const auto found = m_connections.constFind(id);
    if (found == m_connections.constEnd())
        return;
    if (!why.isEmpty())
        qCInfo(lcRelay).noquote() << "dropped peer" << (*found)->address << "-" << why;
    forget(id);
}

void RelayServer::forget(PeerId id)
{
    // take returns null for an id already forgotten, so a second drop does nothing.
    const std::shared_ptr<Connection> connection = m_connections.take(id);
    if (!connection)
        return;
    // Its bytes go back to the shared budget.
    m_buffered -= connection->counted;
    m_backlogged.remove(id);
    // Senders held back for this connection are read again.
    release(id, *connection);
    m_poller.remove(connection->peer->descriptor());
    if (connection->admitted) {
        --m_admitted;
        decrement(m_perAddress, connection->address);
        // The rooms tell the peer's room that it left.
        m_rooms.remove(id, RelayRooms::Clock::now());
    } else {
        --m_waiting;
        decrement(m_waitingPerAddress, connection->address);
    }
}

void RelayServer::pingOrDrop()
{
    const qint64 now = m_clock();
    // Two intervals without a read drop a peer: with 30 s pings, 60 s of silence.
    const qint64 silentLimit = 2 * m_config.pingInterval.count();
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        Connection &connection = **it;
        if (!connection.admitted || connection.peer->state() != RelayPeer::State::Open)
            continue;
        // A peer held back is not read, so its answers are not heard.
        if (!connection.waitingFor.isEmpty())
            connection.lastHeard = now;
        if (now - connection.lastHeard > silentLimit) {
            dropLater(it.key(), QStringLiteral("it stopped answering pings"));
        } else if (!connection.peer->sendFrame(WebSocket::Opcode::Ping, {})) {
            dropLater(it.key(), {});
        } else {
            wrote(it.key(), connection);
        }
    }
}

void RelayServer::sweep()
{
    const qint64 now = m_clock();
    // Ids are gathered first, since forget changes m_connections.
    QList<PeerId> late;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        // Refused connections count too, with the deadline refuse gave them.
        if (!(*it)->admitted && now >= (*it)->deadline)
            late.append(it.key());
    }
    for (const PeerId id : std::as_const(late))
        forget(id);
    // The timer stops when no handshake is under way, and acceptDescriptor starts it again.
    if (m_waiting == 0)
        m_sweepTimer.stop();
}

void RelayServer::dropStalled()
{
    const qint64 now = m_clock();
    const qint64 limit = m_config.readTimeout.count();
    // dropLater defers each drop, so m_backlogged does not change during this loop.
    for (const PeerId id : std::as_const(m_backlogged)) {
        const auto found = m_connections.constFind(id);
        if (found != m_connections.constEnd() && (*found)->reading.overdue(now, limit))
            dropLater(id, QStringLiteral("it takes nothing of what is sent to it"));
    }
}

} // namespace Remote::Relay
