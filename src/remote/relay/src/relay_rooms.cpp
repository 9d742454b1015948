/*
 * Keeps the relay's rooms as plain maps: rooms by name, each peer's room and role, clients waiting
 * for a host, and names reserved for a departed host's key digest. addHost and addClient place
 * peers, receive routes texts between a room's host and its clients, and remove takes a peer out,
 * reserving the room's name and moving its clients to the waiting list. Every send and close goes
 * out through the callbacks given at construction, during the call that causes it. The
 * reservations live in two maps kept in step: m_held by name and m_heldOrder by order of making.
 */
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

RelayRooms::RelayRooms(Limits limits, Send send, Close close)
    : m_limits(limits), m_send(std::move(send)), m_close(std::move(close))
{
}

// Reserved names are held in the order they were made, and every hold lasts as long, so
// the expired ones are at the front.
void RelayRooms::forgetExpired(Clock::time_point now)
{
    // Stops at the first name still in force. An order entry whose name is no longer in m_held is
    // dropped as expired.
    while (!m_heldOrder.empty()) {
        const auto oldest = m_heldOrder.begin();
        const auto held = m_held.constFind(oldest->second);
        if (held != m_held.constEnd() && now < held->until)
            return;
        m_held.remove(oldest->second);
        m_heldOrder.erase(oldest);
    }
}

void RelayRooms::hold(const QString &name, const QByteArray &digest, Clock::time_point now)
{
    // Releasing first keeps one order entry per name, so a renewed hold moves the name to the
    // back.
    release(name);
    const quint64 order = m_nextHold++;
    m_held.insert(name, HeldName{digest, now + m_limits.keyHold, order});
    m_heldOrder.emplace(order, name);
    // The bound drops the oldest even if it has not expired: with maxHeldNames 2 and holds of a,
    // b, c, holding c forgets a.
    while (qsizetype(m_held.size()) > m_limits.maxHeldNames) {
        const auto oldest = m_heldOrder.begin();
        m_held.remove(oldest->second);
        m_heldOrder.erase(oldest);
    }
}

void RelayRooms::release(const QString &name)
{
    const auto held = m_held.constFind(name);
    if (held == m_held.constEnd())
        return;
    // The order key is read through the iterator before m_held.erase invalidates it.
    m_heldOrder.erase(held->order);
    m_held.erase(held);
}

RelayRooms::Refusal RelayRooms::checkRoomLimits(const QString &address) const
{
    // The checks run before the room is inserted, so with maxRooms 1024 a new room is refused
    // while 1024 exist.
    if (m_rooms.size() >= m_limits.maxRooms)
        return Refusal::TooManyRooms;
    qsizetype fromAddress = 0;
    // A linear scan over every room. Reserved names and waiting clients add nothing here.
    for (const Room &room : m_rooms)
        fromAddress += room.address == address ? 1 : 0;
    if (fromAddress >= m_limits.maxRoomsPerAddress)
        return Refusal::TooManyRoomsFromAddress;
    return Refusal::None;
}

RelayRooms::Refusal RelayRooms::addHost(PeerId peer, const QString &name, const QString &key,
                                        const QString &address, Clock::time_point now)
{
    forgetExpired(now);
    const QByteArray digest = digestOf(key);
    if (const auto existing = m_rooms.find(name); existing != m_rooms.end()) {
        if (!sameDigest(existing->keyDigest, digest))
            return Refusal::WrongKey;
        // The computer reconnected before its old connection timed out: the room never
        // lost its host, so its clients are not told anything.
        const PeerId old = existing->host;
        // Taken out of m_peers first, so a later remove(old) finds nothing and leaves the room to
        // its new host.
        m_peers.remove(old);
        m_close(old, QStringLiteral("replaced by a new host connection"));
        existing->host = peer;
        existing->address = address;
        m_peers.insert(peer, Peer{name, true, 0});
        // The new connection knows no clients yet, so it hears of each one present.
        for (const auto &[number, client] : existing->clients.byNumber)
            m_send(peer, Relay::clientPresenceFrame(number, true).toUtf8());
        return Refusal::None;
    }
    // A name reserved for another key's digest is refused. A name reserved for this key, or not
    // reserved, goes on.
    if (const auto held = m_held.constFind(name);
        held != m_held.constEnd() && !sameDigest(held->keyDigest, digest))
        return Refusal::WrongKey;
    // Limits apply only to a new room. A replacing host above keeps the room's existing slot.
    if (const Refusal refusal = checkRoomLimits(address); refusal != Refusal::None)
        return refusal;
    // The reservation ends once the room exists again, so the name stops counting towards
    // maxHeldNames.
    release(name);
    Room &room = m_rooms[name];
    room.keyDigest = digest;
    room.address = address;
    room.host = peer;
    // take moves the waiting clients into the room, their next number included. With no waiting
    // entry, the room starts from a fresh Clients numbered from 1.
    room.clients = m_waiting.take(name);
    m_peers.insert(peer, Peer{name, true, 0});
    // The host learns of every client already waiting; the clients learn that it came.
    for (const auto &[number, client] : room.clients.byNumber) {
        m_send(peer, Relay::clientPresenceFrame(number, true).toUtf8());
        m_send(client, Relay::hostPresenceFrame(true).toUtf8());
    }
    return Refusal::None;
}

RelayRooms::Clients *RelayRooms::clientsOf(const QString &name)
{
    // A hosted room's clients come first, then those waiting for a host.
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
    // Numbers grow within this Clients entry: after 1 and 2 join and 1 leaves, the next client is
    // 3.
    const qint64 number = clients->nextNumber++;
    clients->byNumber.emplace(number, peer);
    m_peers.insert(peer, Peer{name, false, number});
    const auto room = m_rooms.constFind(name);
    const bool hosted = room != m_rooms.constEnd();
    // The client always learns whether a host is there. Only a present host learns of the client.
    m_send(peer, Relay::hostPresenceFrame(hosted).toUtf8());
    if (hosted)
        m_send(room->host, Relay::clientPresenceFrame(number, true).toUtf8());
    return Refusal::None;
}

void RelayRooms::receive(PeerId peer, QByteArrayView text, const WebSocket::TextScan &scan)
{
    // Texts from unknown peers are dropped, and so are those of clients waiting in a room with no
    // host.
    const auto p = m_peers.constFind(peer);
    if (p == m_peers.constEnd())
        return;
    const auto r = m_rooms.constFind(p->room);
    if (r == m_rooms.constEnd())
        return;
    if (!p->isHost) {
        // storage lives until m_send returns, which is as long as Send needs the text.
        QByteArray storage;
        m_send(r->host, hostFramePieces(p->number, text, storage, scan));
        return;
    }
    const auto frame = readHostPayload(text, scan);
    if (!frame) {
        m_close(peer, QStringLiteral("it sent a text that is not a host frame"));
        return;
    }
    // A frame for a number no longer in the room is dropped quietly, since its client may just
    // have left.
    const auto client = r->clients.byNumber.find(frame->client);
    if (client != r->clients.byNumber.end())
        m_send(client->second, frame->text);
}

void RelayRooms::remove(PeerId peer, Clock::time_point now)
{
    const auto p = m_peers.constFind(peer);
    if (p == m_peers.constEnd())
        return;
    // Copied, since the entry is erased before it is used.
    const Peer gone = *p;
    m_peers.erase(p);
    const auto r = m_rooms.find(gone.room);
    if (gone.isHost) {
        // A replaced host's connection is no longer the room's.
        if (r == m_rooms.end() || r->host != peer)
            return;
        // Copied before the erase, since its digest and clients are needed after the room is gone.
        const Room left = *r;
        m_rooms.erase(r);
        // The name is reserved even when no client remains, so only the same key can host it
        // within keyHold.
        hold(gone.room, left.keyDigest, now);
        if (left.clients.byNumber.empty())
            return;
        // The clients, with their next number, wait for a host and are told this one left.
        m_waiting.insert(gone.room, left.clients);
        for (const auto &[number, client] : left.clients.byNumber)
            m_send(client, Relay::hostPresenceFrame(false).toUtf8());
        return;
    }
    if (r != m_rooms.end()) {
        r->clients.byNumber.erase(gone.number);
        m_send(r->host, Relay::clientPresenceFrame(gone.number, false).toUtf8());
        return;
    }
    // The last waiting client to leave removes the waiting entry.
    if (const auto w = m_waiting.find(gone.room); w != m_waiting.end()) {
        w->byNumber.erase(gone.number);
        if (w->byNumber.empty())
            m_waiting.erase(w);
    }
}

std::optional<qint64> RelayRooms::clientNumber(PeerId peer) const
{
    const auto p = m_peers.constFind(peer);
    // Hosts have no client number.
    if (p == m_peers.constEnd() || p->isHost)
        return std::nullopt;
    return p->number;
}

} // namespace Remote::Relay
