/*
 * Keeps one WebSocket connection to a paired computer, either direct to its host and port or
 * through a relay room, and mirrors what the computer reports. A failed or silent direct attempt
 * moves to the relay when the pairing has one; other failures wait reconnectDelay and open again
 * until m_stopped is set. Every outgoing message is sealed and every incoming one opened with the
 * pairing's token. handle() decodes incoming messages, and apply() updates the sessions, shelf,
 * listings and previews or passes terminal data to the listeners that watch() registers.
 */
#include "remote_protocol/remote_client.h"

#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_relay.h"
#include "remote_protocol/remote_socket_reader.h"

#include <QPointer>
#include <QWebSocket>

#include <algorithm>

namespace Remote::Protocol {

namespace {

// The companion's own texts; it has no English form of them.
const QString unknownDestination = QStringLiteral("つなぎ先が分かりません");
const QString unreachable = QStringLiteral("コンピュータに届きません");
const QString cannotOpen = QStringLiteral("開けません");

// Merges several lambdas into one visitor, so that apply() can hand each kind of message to its
// own lambda in a single std::visit.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Compilers without class template argument deduction for aggregates need the guide.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// An empty reason from the computer is replaced by the client's own text, so a failed listing or
// preview always carries a message.
QString orCannotOpen(const QString &reason)
{
    return reason.isEmpty() ? cannotOpen : reason;
}

} // namespace

RemoteClient::RemoteClient(Timing timing, QObject *parent) : QObject(parent), m_timing(timing)
{
    m_reconnect.setSingleShot(true);
    // The timer is single-shot, and m_stopped keeps a timeout that was already queued from
    // reopening after a disconnect.
    connect(&m_reconnect, &QTimer::timeout, this, [this] {
        if (!m_stopped)
            openSocket();
    });
}

RemoteClient::~RemoteClient()
{
    // m_stopped is set first, so any guarded callback that still runs turns into a no-op.
    m_stopped = true;
    dropSocket();
}

void RemoteClient::connectTo(const RemotePairing &pairing)
{
    // All state from an earlier pairing is cleared before the new one is stored. A pairing with no
    // host, or with port 0, goes through the relay from the start.
    disconnectFromMac();
    m_stopped = false;
    m_pairing = pairing;
    m_sealer.emplace(pairing.token);
    m_macName = pairing.name;
    m_usingRelay = pairing.host.isEmpty() || pairing.port == 0;
    openSocket();
}

void RemoteClient::disconnectFromMac()
{
    m_stopped = true;
    m_reconnect.stop();
    dropSocket();
    m_sessions.clear();
    m_watching.reset();
    m_shelf.clear();
    m_listings.clear();
    m_listingErrors.clear();
    m_listingOrder.clear();
    m_previews.clear();
    m_status = {};
    Q_EMIT changed();
}

void RemoteClient::openSocket()
{
    std::optional<QUrl> url;
    // Using the relay without a relay address in the pairing leaves no URL, and that ends in
    // Failed below.
    if (m_pairing && m_usingRelay) {
        if (m_pairing->hasRelay())
            url = RemoteRelay::joinURL(m_pairing->relay, m_pairing->room);
    } else if (m_pairing) {
        url = QUrl(QStringLiteral("ws://%1:%2/").arg(m_pairing->host).arg(m_pairing->port));
    }
    // A missing or invalid address is final: no reconnect timer is started.
    if (!url || !url->isValid()) {
        setStatus({State::Failed, false, unknownDestination});
        return;
    }
    setStatus({State::Connecting, false, {}});
    dropSocket();
    m_socket = std::make_unique<QWebSocket>();
    QWebSocket *socket = m_socket.get();
    socket->setMaxAllowedIncomingMessageSize(quint64(RemoteLimits::maxSealedTextBytes));
    socket->setOutgoingFrameSize(quint64(RemoteLimits::relayFrameBytes));
    RemoteSocketReader::start(
        socket, [this](const QString &text) { handle(text); },
        [this, socket](const RemoteSocketError &) { socketFailed(socket); },
        [self = QPointer<RemoteClient>(this), socket] {
            // Callbacks of a socket that has since been replaced, or of a client that no longer
            // exists, are ignored.
            return self && self->m_socket.get() == socket;
        });
    // The computer counts a direct connection as a device, and keeps it, only once a
    // message sealed with the pairing's key came over it; say so at once.
    if (!m_usingRelay) {
        connect(socket, &QWebSocket::connected, this, [this, socket] {
            if (m_socket.get() == socket)
                send(RemoteOutbound::Ping{});
        });
    }
    socket->open(*url);
    // The QPointer guards matter because dropSocket() may already have scheduled this socket for
    // deletion when the timer fires.
    QTimer::singleShot(m_timing.requestTimeout, this, [this, guard = QPointer<QWebSocket>(socket)] {
        if (guard)
            checkOpened(guard);
    });
    if (!m_usingRelay) {
        QTimer::singleShot(m_timing.answerWait, this, [this, guard = QPointer<QWebSocket>(socket)] {
            if (guard)
                checkAnswered(guard);
        });
    }
}

void RemoteClient::checkAnswered(QWebSocket *socket)
{
    if (m_stopped || m_socket.get() != socket)
        return;
    // Once any sealed message has been opened the state is Connected, so the fallback happens only
    // when nothing arrived within answerWait.
    if ((m_macName.isEmpty() || m_sessions.isEmpty()) && m_status.state != State::Connected)
        fallBackToRelay();
}

// A handshake that never finishes (a host that accepts the connection and then says
// nothing) would otherwise hold the client in its connecting state for good.
void RemoteClient::checkOpened(QWebSocket *socket)
{
    if (m_stopped || m_socket.get() != socket || socket->state() == QAbstractSocket::ConnectedState)
        return;
    socketFailed(socket);
}

void RemoteClient::fallBackToRelay()
{
    // Moving to the relay happens at most once per direct attempt, since m_usingRelay stays set.
    // Without a relay, or on the relay already, the state becomes Failed and no retry is
    // scheduled.
    if (m_pairing && m_pairing->hasRelay() && !m_usingRelay) {
        m_usingRelay = true;
        dropSocket();
        openSocket();
        return;
    }
    setStatus({State::Failed, false, unreachable});
}

void RemoteClient::socketFailed(QWebSocket *socket)
{
    if (m_stopped || m_socket.get() != socket)
        return;
    dropSocket();
    // A failing direct socket moves to the relay when there is one. Otherwise, on the relay or
    // when direct is the only way, the client shows Connecting and tries again after
    // reconnectDelay.
    if (!m_usingRelay && m_pairing && m_pairing->hasRelay()) {
        fallBackToRelay();
        return;
    }
    setStatus({State::Connecting, false, {}});
    m_reconnect.start(m_timing.reconnectDelay);
}

// The socket may be the one whose signal is being handled, so it goes later.
void RemoteClient::dropSocket()
{
    if (!m_socket)
        return;
    // m_socket is emptied before closing, and this object's connections are cut first, so signals
    // raised by close() reach no handler here.
    QWebSocket *socket = m_socket.release();
    socket->disconnect(this);
    socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    socket->deleteLater();
}

void RemoteClient::handle(const QString &text)
{
    // Only the relay speaks of the computer's presence; on a direct socket such a text
    // comes from whoever answers there and is no message.
    if (const auto hostOnline = m_usingRelay ? RemoteRelay::clientEvent(text) : std::nullopt) {
        // On the relay, the state shows only the computer's presence. When the computer leaves,
        // its sessions are cleared because they are no longer known.
        if (*hostOnline) {
            setStatus({State::Connected, false, {}});
        } else {
            m_sessions.clear();
            setStatus({State::WaitingForMac, false, {}});
        }
        return;
    }
    if (!m_sealer)
        return;
    // Its own requests, sent back by whoever carries them, are no message from the
    // computer and are not remembered as opened.
    std::optional<RemoteInbound> message;
    // The callback decodes the opened text and reports whether it is a valid message, so text that
    // opens but does not decode counts as not opened.
    const auto opened = m_sealer->open(text, [&](const QString &plain) {
        message = RemoteInbound::decode(plain);
        return message.has_value();
    });
    if (!opened || !message)
        return;
    // The second field is true only on a direct socket. The status is assigned without setStatus()
    // because changed() is emitted anyway once the message has been applied.
    m_status = {State::Connected, !m_usingRelay, {}};
    apply(*message);
    Q_EMIT changed();
}

void RemoteClient::apply(const RemoteInbound &message)
{
    const auto toListeners = [this](qint64 id, const QByteArray &data, bool snapshot) {
        const auto listeners = m_listeners; // a listener may unwatch while called
        for (const Listener &listener : listeners) {
            if (listener.session == id)
                (snapshot ? listener.snapshot : listener.output)(data);
        }
    };
    std::visit(Overloaded{
                   [&](const RemoteInbound::Hello &m) {
                       if (!m.name.isEmpty())
                           m_macName = m.name;
                       applyAddress(m);
                       // A greeting may come after a new socket was opened, so the session that is
                       // being watched is subscribed to again.
                       if (m_watching)
                           send(RemoteOutbound::Subscribe{*m_watching});
                   },
                   [&](const RemoteInbound::Sessions &m) { m_sessions = m.sessions; },
                   [&](const RemoteInbound::Snapshot &m) { toListeners(m.id, m.data, true); },
                   [&](const RemoteInbound::Output &m) { toListeners(m.id, m.data, false); },
                   [&](const RemoteInbound::Exit &m) {
                       m_sessions.removeIf(
                           [&](const RemoteSessionMeta &s) { return s.id == m.id; });
                       Q_EMIT exited(m.id);
                   },
                   [&](const RemoteInbound::Shelf &m) { m_shelf = m.sections; },
                   [&](const RemoteInbound::Listing &m) {
                       // remember() runs before the insert, because it skips paths that already
                       // have an entry. A known path keeps its place and a new one is added at the
                       // end.
                       remember(m.path);
                       m_listingErrors.remove(m.path);
                       m_listings.insert(m.path, m.entries);
                   },
                   [&](const RemoteInbound::ListingFailed &m) {
                       remember(m.path);
                       m_listings.remove(m.path);
                       m_listingErrors.insert(m.path, orCannotOpen(m.reason));
                   },
                   [&](const RemoteInbound::PreviewText &m) {
                       m_previews.insert(m.path, {RemotePreview::Text{m.text, m.truncated}});
                   },
                   [&](const RemoteInbound::PreviewImage &m) {
                       m_previews.insert(m.path, {RemotePreview::Image{m.data}});
                   },
                   [&](const RemoteInbound::PreviewFailed &m) {
                       m_previews.insert(m.path, {RemotePreview::Failed{orCannotOpen(m.reason)}});
                   },
               },
               message.value);
}

void RemoteClient::applyAddress(const RemoteInbound::Hello &hello)
{
    // The port is checked against 1 to 65535 before the cast to quint16, so 70000 is ignored
    // instead of wrapping.
    if (hello.host.isEmpty() || hello.port < 1 || hello.port > 65535 || !m_pairing)
        return;
    if (hello.host == m_pairing->host && hello.port == m_pairing->port)
        return;
    m_pairing->host = hello.host;
    m_pairing->port = quint16(hello.port);
    Q_EMIT pairingChanged(*m_pairing);
    // Moving from the relay to the new direct address happens only while no session is watched.
    if (m_usingRelay && !m_watching) {
        m_usingRelay = false;
        dropSocket();
        openSocket();
    }
}

// A folder keeps its place while it has a listing or a reason; a new one may push the
// oldest out, with its listing or reason.
void RemoteClient::remember(const QString &path)
{
    if (m_listings.contains(path) || m_listingErrors.contains(path))
        return;
    m_listingOrder.append(path);
    // With keptListings at N, the first path added past N pushes out the oldest remembered path,
    // along with its listing or reason.
    while (m_listingOrder.size() > keptListings) {
        const QString oldest = m_listingOrder.takeFirst();
        m_listings.remove(oldest);
        m_listingErrors.remove(oldest);
    }
}

void RemoteClient::setStatus(Status status)
{
    // An unchanged status emits nothing.
    if (m_status == status)
        return;
    m_status = std::move(status);
    Q_EMIT changed();
}

QUuid RemoteClient::watch(qint64 session, Bytes snapshot, Bytes output)
{
    const QUuid id = QUuid::createUuid();
    m_listeners.insert(id, Listener{session, std::move(snapshot), std::move(output)});
    // Every watch moves m_watching to this session, so the last watched session is the one
    // subscribed to again after a greeting.
    subscribe(session);
    return id;
}

void RemoteClient::unwatch(const QUuid &listener)
{
    const auto it = m_listeners.constFind(listener);
    if (it == m_listeners.constEnd())
        return;
    const qint64 session = it->session;
    m_listeners.erase(it);
    // m_watching is cleared only when the last listener of the session it names goes away. No
    // message tells the computer about it.
    if (!isWatched(session) && m_watching == session)
        m_watching.reset();
}

bool RemoteClient::isWatched(qint64 session) const
{
    for (const Listener &listener : m_listeners) {
        if (listener.session == session)
            return true;
    }
    return false;
}

void RemoteClient::subscribe(qint64 session)
{
    m_watching = session;
    send(RemoteOutbound::Subscribe{session});
}

// The computer closes a connection whose message is larger than it takes, and the paste
// would be lost with it: a long one goes in pieces, in order, each cut between
// characters where the text is UTF-8.
void RemoteClient::sendInput(qint64 session, const QByteArray &data)
{
    qsizetype begin = 0;
    // The do-while sends one empty Input even for empty data.
    do {
        qsizetype end = std::min(data.size(), begin + RemoteLimits::maxInputPieceBytes);
        qsizetype cut = end;
        // If the limit were 4 and the data were "ab" followed by a three-byte character, end is 4
        // and lands on a continuation byte. The loop walks back to the lead byte at 2, so the
        // first piece is "ab" and the second is the whole character.
        while (cut < data.size() && cut > begin && (uchar(data[cut]) & 0xC0) == 0x80)
            --cut;
        // When the walk reaches begin, the full-size cut is kept so that each piece moves forward.
        if (cut > begin)
            end = cut;
        send(RemoteOutbound::Input{session, data.sliced(begin, end - begin)});
        begin = end;
    } while (begin < data.size());
}

void RemoteClient::resize(qint64 session, qint64 cols, qint64 rows)
{
    send(RemoteOutbound::Resize{session, cols, rows});
}

void RemoteClient::restoreSize(qint64 session)
{
    send(RemoteOutbound::RestoreSize{session});
}

void RemoteClient::requestShelf()
{
    send(RemoteOutbound::Shelf{});
}

void RemoteClient::requestListing(const QString &path)
{
    send(RemoteOutbound::List{path});
}

void RemoteClient::requestReveal(const QString &path)
{
    send(RemoteOutbound::Reveal{path});
}

void RemoteClient::requestPreview(const QString &path)
{
    // The old preview is dropped, so nothing is shown for the path until the new answer arrives.
    m_previews.remove(path);
    send(RemoteOutbound::Preview{path});
}

QString RemoteClient::send(const RemoteOutbound &message)
{
    // Without a socket or a key nothing is sent or queued, and the empty result tells the caller
    // so.
    if (!m_sealer || !m_socket)
        return {};
    const QString sealed = m_sealer->seal(message.encoded());
    m_socket->sendTextMessage(sealed);
    return sealed;
}

void RemoteClient::sendText(const QString &text)
{
    // The text goes out as it is, without sealing.
    if (m_socket)
        m_socket->sendTextMessage(text);
}

} // namespace Remote::Protocol
