#include "relay_rooms.h"

#include "relay_frames.h"

#include "remote_protocol/remote_relay.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace Remote::Relay {

namespace Relay = Remote::Protocol::RemoteRelay;

namespace {

// Keys are compared as SHA-256 digests with a constant-time comparison, so neither the
// content nor the length of the stored key leaks through timing.
QByteArray digestOf(const QString &key)
{
    const QByteArray bytes = key.toUtf8();
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()),
           reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}

bool sameDigest(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() &&
           CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

RelayRooms::RelayRooms(Limits limits, Send send, Close closeReplaced)
    : m_limits(limits), m_send(std::move(send)), m_closeReplaced(std::move(closeReplaced))
{
}

// A room whose host stayed away longer than the hold lets its key go; clients still in
// it go back to waiting.
void RelayRooms::forgetExpired(Clock::time_point now)
{
    for (auto it = m_rooms.begin(); it != m_rooms.end();) {
        if (it->host || now < it->heldUntil) {
            ++it;
            continue;
        }
        if (!it->clients.byNumber.empty())
            m_waiting.insert(it.key(), it->clients);
        it = m_rooms.erase(it);
    }
}

RelayRooms::Refusal RelayRooms::makeRoom(const QString &name, const QString &address,
                                         const QByteArray &digest)
{
    if (m_rooms.size() >= m_limits.maxRooms)
        return Refusal::TooManyRooms;
    qsizetype fromAddress = 0;
    for (const Room &room : std::as_const(m_rooms))
        fromAddress += room.address == address ? 1 : 0;
    if (fromAddress >= m_limits.maxRoomsPerAddress)
        return Refusal::TooManyRoomsFromAddress;
    Room room;
    room.keyDigest = digest;
    room.address = address;
    room.clients = m_waiting.take(name);
    m_rooms.insert(name, room);
    return Refusal::None;
}

RelayRooms::Refusal RelayRooms::addHost(PeerId peer, const QString &name, const QString &key,
                                        const QString &address, Clock::time_point now)
{
    forgetExpired(now);
    const QByteArray digest = digestOf(key);
    if (const auto existing = m_rooms.constFind(name); existing != m_rooms.constEnd()) {
        if (!sameDigest(existing->keyDigest, digest))
            return Refusal::WrongKey;
    } else if (const Refusal refusal = makeRoom(name, address, digest); refusal != Refusal::None) {
        return refusal;
    }
    Room &room = m_rooms[name];
    const bool wasOnline = room.host.has_value();
    if (wasOnline) {
        const PeerId old = *room.host;
        m_peers.remove(old);
        m_closeReplaced(old, QStringLiteral("replaced by a new host connection"));
    }
    room.host = peer;
    m_peers.insert(peer, Peer{name, true, 0});
    // The new connection learns of every client already waiting; the clients learn that
    // the host is back unless it never went away.
    for (const auto &[number, client] : room.clients.byNumber) {
        m_send(peer, Relay::clientPresenceFrame(number, true).toUtf8());
        if (!wasOnline)
            m_send(client, Relay::hostPresenceFrame(true).toUtf8());
    }
    return Refusal::None;
}

RelayRooms::Clients *RelayRooms::clientsOf(const QString &name)
{
    if (const auto room = m_rooms.find(name); room != m_rooms.end())
        return &room->clients;
    if (const auto waiting = m_waiting.find(name); waiting != m_waiting.end())
        return &*waiting;
    return nullptr;
}

RelayRooms::Refusal RelayRooms::addClient(PeerId peer, const QString &name, Clock::time_point now)
{
    forgetExpired(now);
    Clients *clients = clientsOf(name);
    if (!clients)
        clients = &m_waiting[name];
    if (qsizetype(clients->byNumber.size()) >= m_limits.maxClientsPerRoom)
        return Refusal::RoomFull;
    const qint64 number = clients->nextNumber++;
    clients->byNumber.emplace(number, peer);
    m_peers.insert(peer, Peer{name, false, number});
    const auto room = m_rooms.constFind(name);
    const bool hosted = room != m_rooms.constEnd() && room->host;
    m_send(peer, Relay::hostPresenceFrame(hosted).toUtf8());
    if (hosted)
        m_send(*room->host, Relay::clientPresenceFrame(number, true).toUtf8());
    return Refusal::None;
}

void RelayRooms::receive(PeerId peer, QByteArrayView text)
{
    const auto p = m_peers.constFind(peer);
    if (p == m_peers.constEnd())
        return;
    const auto r = m_rooms.constFind(p->room);
    if (r == m_rooms.constEnd())
        return;
    if (!p->isHost) {
        if (r->host)
            m_send(*r->host, hostFrameBytes(p->number, text));
        return;
    }
    const auto frame = readHostPayload(text);
    if (!frame)
        return;
    const auto client = r->clients.byNumber.find(frame->client);
    if (client != r->clients.byNumber.end())
        m_send(client->second, frame->text);
}

void RelayRooms::remove(PeerId peer, Clock::time_point now)
{
    const auto p = m_peers.constFind(peer);
    if (p == m_peers.constEnd())
        return;
    const Peer gone = *p;
    m_peers.erase(p);
    const auto r = m_rooms.find(gone.room);
    if (gone.isHost) {
        if (r == m_rooms.end())
            return;
        r->host.reset();
        r->heldUntil = now + m_limits.keyHold;
        for (const auto &[number, client] : r->clients.byNumber)
            m_send(client, Relay::hostPresenceFrame(false).toUtf8());
        return;
    }
    if (r != m_rooms.end()) {
        r->clients.byNumber.erase(gone.number);
        if (r->host)
            m_send(*r->host, Relay::clientPresenceFrame(gone.number, false).toUtf8());
        return;
    }
    if (const auto w = m_waiting.find(gone.room); w != m_waiting.end()) {
        w->byNumber.erase(gone.number);
        if (w->byNumber.empty())
            m_waiting.erase(w);
    }
}

std::optional<qint64> RelayRooms::clientNumber(PeerId peer) const
{
    const auto p = m_peers.constFind(peer);
    if (p == m_peers.constEnd() || p->isHost)
        return std::nullopt;
    return p->number;
}

} // namespace Remote::Relay
