#include "relay_rooms.h"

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

RelayRooms::Room *RelayRooms::roomFor(const QString &name)
{
    if (!m_rooms.contains(name) && !makeRoomFor(name))
        return nullptr;
    Room &room = m_rooms[name];
    room.lastUsed = ++m_clock;
    return &room;
}

// Makes space for a new room when the relay is at its limit by forgetting the least
// recently used room that nobody is connected to.
bool RelayRooms::makeRoomFor(const QString &name)
{
    if (m_rooms.size() >= m_limits.maxRooms) {
        auto oldest = m_rooms.end();
        for (auto it = m_rooms.begin(); it != m_rooms.end(); ++it) {
            if (it->host || !it->clients.empty())
                continue;
            if (oldest == m_rooms.end() || it->lastUsed < oldest->lastUsed)
                oldest = it;
        }
        if (oldest == m_rooms.end())
            return false;
        m_rooms.erase(oldest);
    }
    m_rooms.insert(name, Room{});
    return true;
}

RelayRooms::Refusal RelayRooms::addHost(PeerId peer, const QString &name, const QString &key)
{
    const QByteArray digest = digestOf(key);
    if (const auto existing = m_rooms.constFind(name); existing != m_rooms.constEnd()) {
        if (!existing->keyDigest.isEmpty() && !sameDigest(existing->keyDigest, digest))
            return Refusal::WrongKey;
    }
    Room *room = roomFor(name);
    if (!room)
        return Refusal::TooManyRooms;
    room->keyDigest = digest;
    const bool wasOnline = room->host.has_value();
    if (wasOnline) {
        const PeerId old = *room->host;
        m_peers.remove(old);
        m_closeReplaced(old, QStringLiteral("replaced by a new host connection"));
    }
    room->host = peer;
    m_peers.insert(peer, Peer{name, true, 0});
    // The new connection learns of every client already waiting; the clients learn that
    // the host is back unless it never went away.
    for (const auto &[number, client] : room->clients) {
        m_send(peer, Relay::clientPresenceFrame(number, true));
        if (!wasOnline)
            m_send(client, Relay::hostPresenceFrame(true));
    }
    return Refusal::None;
}

RelayRooms::Refusal RelayRooms::addClient(PeerId peer, const QString &name)
{
    if (const auto existing = m_rooms.constFind(name);
        existing != m_rooms.constEnd() &&
        qsizetype(existing->clients.size()) >= m_limits.maxClientsPerRoom)
        return Refusal::RoomFull;
    Room *room = roomFor(name);
    if (!room)
        return Refusal::TooManyRooms;
    const qint64 number = room->nextNumber++;
    room->clients.emplace(number, peer);
    m_peers.insert(peer, Peer{name, false, number});
    m_send(peer, Relay::hostPresenceFrame(room->host.has_value()));
    if (room->host)
        m_send(*room->host, Relay::clientPresenceFrame(number, true));
    return Refusal::None;
}

void RelayRooms::receive(PeerId peer, const QString &text)
{
    const auto p = m_peers.constFind(peer);
    if (p == m_peers.constEnd())
        return;
    const auto r = m_rooms.find(p->room);
    if (r == m_rooms.end())
        return;
    r->lastUsed = ++m_clock;
    if (!p->isHost) {
        if (r->host)
            m_send(*r->host, Relay::hostFrame(p->number, text));
        return;
    }
    const auto frame = Relay::HostEvent::fromText(text);
    if (!frame || frame->kind != Relay::HostEvent::Kind::Payload)
        return;
    const auto client = r->clients.find(frame->client);
    if (client != r->clients.end())
        m_send(client->second, frame->sealed);
}

void RelayRooms::remove(PeerId peer)
{
    const auto p = m_peers.constFind(peer);
    if (p == m_peers.constEnd())
        return;
    const Peer gone = *p;
    m_peers.erase(p);
    const auto r = m_rooms.find(gone.room);
    if (r == m_rooms.end())
        return;
    r->lastUsed = ++m_clock;
    if (gone.isHost) {
        r->host.reset();
        for (const auto &[number, client] : r->clients)
            m_send(client, Relay::hostPresenceFrame(false));
    } else {
        r->clients.erase(gone.number);
        if (r->host)
            m_send(*r->host, Relay::clientPresenceFrame(gone.number, false));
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
