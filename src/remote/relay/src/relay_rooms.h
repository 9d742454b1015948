#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace Remote::Relay {

using PeerId = quint64;

// The relay's rooms, without any sockets: who hosts which room, which clients are in it
// under which numbers, and which texts go where. The server feeds it connections, texts
// and departures and carries out the sends and closes it asks for.
//
// A room remembers the digest of the first host key it was hosted with, for as long as
// the relay runs or until the room, empty, makes way for a new one; later hosts must
// present the same key, compared in constant time. A host with the right key replaces
// the room's current host (a computer that reconnects before its old connection has
// timed out). Clients are numbered from 1 in each room, and a number is never given
// twice in a room.
class RelayRooms
{
public:
    struct Limits
    {
        qsizetype maxRooms = 1024;
        qsizetype maxClientsPerRoom = 32;
    };

    enum class Refusal
    {
        None,
        WrongKey,
        TooManyRooms,
        RoomFull
    };

    using Send = std::function<void(PeerId peer, const QString &text)>;
    using Close = std::function<void(PeerId peer, const QString &reason)>;

    RelayRooms(Limits limits, Send send, Close closeReplaced);

    Refusal addHost(PeerId peer, const QString &room, const QString &key);
    Refusal addClient(PeerId peer, const QString &room);

    // One text from a peer: a client's text goes to the host in a frame; a host frame's
    // text goes bare to its client. Anything else is dropped.
    void receive(PeerId peer, const QString &text);

    // The peer's connection ended (nothing for a peer that is not known).
    void remove(PeerId peer);

    qsizetype roomCount() const { return m_rooms.size(); }
    qsizetype peerCount() const { return m_peers.size(); }
    std::optional<qint64> clientNumber(PeerId peer) const;

private:
    struct Room
    {
        QByteArray keyDigest; // empty until the first host
        std::optional<PeerId> host;
        std::map<qint64, PeerId> clients;
        qint64 nextNumber = 1;
        quint64 lastUsed = 0;
    };
    struct Peer
    {
        QString room;
        bool isHost = false;
        qint64 number = 0;
    };

    Room *roomFor(const QString &name);
    bool makeRoomFor(const QString &name);

    Limits m_limits;
    Send m_send;
    Close m_closeReplaced;
    QHash<QString, Room> m_rooms;
    QHash<PeerId, Peer> m_peers;
    quint64 m_clock = 0;
};

} // namespace Remote::Relay
