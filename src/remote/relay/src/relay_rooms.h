#pragma once

#include "relay_frames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace Remote::Relay {

using PeerId = quint64;

// The relay's rooms, without any sockets: who hosts which room, which clients are in it
// under which numbers, and which texts go where. The server feeds it connections, texts
// and departures, with the time, and carries out the sends and closes it asks for.
//
// A room exists while it has a host. When its host leaves, the room's name stays
// reserved for the digest of its host key for `keyHold`, so that the computer can come
// back (and nobody with another key can take its room) across a restart or a night
// asleep. A reserved name holds no room: it counts against neither the relay's nor the
// address's room limit, so renewed pairings and several computers behind one router do
// not lock anyone out. The reserved names have a bound of their own; past it the oldest
// goes first. Keys are compared in constant time. A host with the right key replaces the
// room's current host (a computer that reconnects before its old connection has timed
// out). Clients joining a room that has no host wait without taking a room slot; the host
// finds them when it comes. Clients are numbered from 1 in each room, and a number is
// never given twice in a room.
class RelayRooms
{
public:
    using Clock = std::chrono::steady_clock;

    struct Limits
    {
        qsizetype maxRooms = 1024;
        qsizetype maxClientsPerRoom = 32;
        qsizetype maxRoomsPerAddress = 8;
        std::chrono::milliseconds keyHold = std::chrono::hours(24);
        qsizetype maxHeldNames = 8192;
    };

    enum class Refusal
    {
        None,
        WrongKey,
        TooManyRooms,
        TooManyRoomsFromAddress,
        RoomFull
    };

    // Texts are UTF-8 bytes; a text handed to Send is only valid during the call.
    using Send = std::function<void(PeerId peer, const TextPieces &text)>;
    using Close = std::function<void(PeerId peer, const QString &reason)>;

    // `close` ends a replaced host's connection and one that sent what it may not.
    RelayRooms(Limits limits, Send send, Close close);

    Refusal addHost(PeerId peer, const QString &room, const QString &key, const QString &address,
                    Clock::time_point now);
    Refusal addClient(PeerId peer, const QString &room, Clock::time_point now);

    // One text from a peer: a client's text goes to the host in a frame; a host frame's
    // text goes bare to its client, or nowhere when that client has gone. A host text that
    // is no host frame closes the host's connection. `scan` tells what is known of the
    // text already.
    void receive(PeerId peer, QByteArrayView text, const WebSocket::TextScan &scan = {});

    // The peer's connection ended (nothing for a peer that is not known).
    void remove(PeerId peer, Clock::time_point now);

    // Rooms with a host; waiting clients and reserved names take none.
    qsizetype roomCount() const { return m_rooms.size(); }
    qsizetype heldNameCount() const { return m_held.size(); }
    qsizetype peerCount() const { return m_peers.size(); }
    std::optional<qint64> clientNumber(PeerId peer) const;

private:
    struct Clients
    {
        std::map<qint64, PeerId> byNumber;
        qint64 nextNumber = 1;
    };
    struct Room
    {
        QByteArray keyDigest;
        QString address; // where its host came from
        PeerId host = 0;
        Clients clients;
    };
    struct Peer
    {
        QString room;
        bool isHost = false;
        qint64 number = 0;
    };
    struct HeldName
    {
        QByteArray keyDigest;
        Clock::time_point until;
        quint64 order = 0; // the key of the name in m_heldOrder
    };

    void forgetExpired(Clock::time_point now);
    void hold(const QString &name, const QByteArray &digest, Clock::time_point now);
    void release(const QString &name);
    Refusal checkRoomLimits(const QString &address) const;
    Clients *clientsOf(const QString &name);

    Limits m_limits;
    Send m_send;
    Close m_close;
    QHash<QString, Room> m_rooms;
    // Names of rooms whose host left, oldest first in m_heldOrder.
    QHash<QString, HeldName> m_held;
    std::map<quint64, QString> m_heldOrder;
    quint64 m_nextHold = 0;
    // Clients of rooms that have no host.
    QHash<QString, Clients> m_waiting;
    QHash<PeerId, Peer> m_peers;
};

} // namespace Remote::Relay
