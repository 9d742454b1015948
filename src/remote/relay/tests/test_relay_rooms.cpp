/*
 * Tests the relay's room bookkeeping, where hosts and clients join named rooms, a host proves
 * itself with a key, clients get numbers, and texts pass between them as small JSON frames.
 * RoomWire builds a RelayRooms whose two callbacks record each text sent and each peer closed.
 * Each test drives the rooms through addHost, addClient, receive and remove, then checks the
 * recording, draining it per peer with takeFor. A fake clock supplies the times, so holding a room
 * name over hours needs no waiting. The last tests cover parsing of request URLs and of
 * command-line settings.
 */
#include "relay_config.h"
#include "relay_request.h"
#include "relay_rooms.h"

#include "testsupport/fake_clock.h"
#include "testsupport/test_main.h"

using namespace Remote::Relay;
using namespace std::chrono_literals;

// Lets a QTest data column in requests_data hold an optional request, including the empty one for
// refused URLs.
Q_DECLARE_METATYPE(std::optional<Remote::Relay::RelayRequest>)

namespace {

// Host address for the tests that count rooms per address; other tests use a second address to
// show that addresses are counted apart.
const QString home = QStringLiteral("192.0.2.1");

// Records what the rooms ask the server to do, and keeps the time.
struct RoomWire
{
    // Every call to the rooms takes its time from here, and tests advance it to move across the
    // hold of a room name.
    TestSupport::FakeClock clock;

    // Each text the rooms sent, with its recipient, in sending order; the pieces are joined and
    // read as UTF-8 so they compare with the frame helpers below.
    QList<QPair<PeerId, QString>> sent;
    // Peers the rooms asked to close, in order; reasons holds the matching reason at the same
    // index.
    QList<PeerId> closed;
    QStringList reasons;

    // The callbacks capture this, so the RoomWire must outlive the rooms; each test declares w
    // first, so the rooms are destroyed before it.
    RelayRooms make(RelayRooms::Limits limits = {})
    {
        return RelayRooms(
            limits,
            [this](PeerId p, const TextPieces &t) {
                sent.append({p, QString::fromUtf8(t.joined())});
            },
            [this](PeerId p, const QString &reason) {
                closed.append(p);
                reasons.append(reason);
            });
    }
    // Removes and returns one peer's texts in order and leaves the others in sent, so a later
    // sent.isEmpty() shows that no other peer got anything unexpected.
    QStringList takeFor(PeerId peer)
    {
        QStringList out;
        // The index only moves on when nothing was taken, because takeAt shifts the next entry
        // into place i.
        for (qsizetype i = 0; i < sent.size();) {
            if (sent[i].first == peer)
                out.append(sent.takeAt(i).second);
            else
                ++i;
        }
        return out;
    }
};

// A 26-character room name and a 32-character key; hostKeyIsChecked changes the key by one
// character either way.
const QString room = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString key = QStringLiteral("HostKey0123456789HostKey01234567");
// Presence events a client gets: on while its room has a host, off while it has none.
const QString on = QStringLiteral("{\"ev\":\"host\",\"on\":true}");
const QString off = QStringLiteral("{\"ev\":\"host\",\"on\":false}");

// Event the host gets when the client numbered n joins; closedFrame is the one for a client
// leaving.
QString opened(int n)
{
    return QStringLiteral("{\"c\":%1,\"ev\":\"open\"}").arg(n);
}
QString closedFrame(int n)
{
    return QStringLiteral("{\"c\":%1,\"ev\":\"close\"}").arg(n);
}
// Wraps data with a client number, in both directions: a client's text reaches the host this way,
// and the host addresses a client this way, so frame(2, "to-two") gives {"c":2,"d":"to-two"} and
// only to-two reaches client 2.
QString frame(int n, const QString &d)
{
    return QStringLiteral("{\"c\":%1,\"d\":\"%2\"}").arg(n).arg(d);
}

} // namespace

class TestRelayRooms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presenceNumberingAndFrames();
    void clientsWaitingBeforeTheHost();
    void hostKeyIsChecked();
    void rightKeyReplacesTheHost();
    void limits();
    void hostlessJoinsTakeNoRoomSlot();
    void hostKeyIsHeldAfterTheHostLeaves();
    void roomsPerAddress();
    void heldNamesAreBoundedOldestFirst();
    void strayTextsAreDropped();
    void hostTextsThatAreNoHostFramesCloseTheHost_data();
    void hostTextsThatAreNoHostFramesCloseTheHost();
    void requests_data();
    void requests();
    void configFromArguments();
};

// Clients are numbered from 1 in join order, get on at once while a host is present, and the host
// gets one open event per client.
void TestRelayRooms::presenceNumberingAndFrames()
{
    RoomWire w;
    RelayRooms rooms = w.make();
    QCOMPARE(rooms.addHost(1, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(rooms.addClient(2, room, w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(rooms.addClient(3, room, w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(rooms.clientNumber(2), std::optional<qint64>(1));
    QCOMPARE(rooms.clientNumber(3), std::optional<qint64>(2));
    QCOMPARE(w.takeFor(2), QStringList{on});
    QCOMPARE(w.takeFor(3), QStringList{on});
    QCOMPARE(w.takeFor(1), (QStringList{opened(1), opened(2)}));

    rooms.receive(2, (QStringLiteral("c2V=")).toUtf8());
    rooms.receive(3, (QStringLiteral("second")).toUtf8());
    QCOMPARE(w.takeFor(1),
             (QStringList{frame(1, QStringLiteral("c2V=")), frame(2, QStringLiteral("second"))}));
    rooms.receive(1, (frame(2, QStringLiteral("to-two"))).toUtf8());
    rooms.receive(1, (frame(1, QStringLiteral("to-one"))).toUtf8());
    QCOMPARE(w.takeFor(3), QStringList{QStringLiteral("to-two")});
    QCOMPARE(w.takeFor(2), QStringList{QStringLiteral("to-one")});

    // A client leaving sends the host a close event carrying that client's number.
    rooms.remove(2, w.clock.now());
    QCOMPARE(w.takeFor(1), QStringList{closedFrame(1)});
    // A number is never given twice in a room.
    QCOMPARE(rooms.addClient(4, room, w.clock.now()), RelayRooms::Refusal::None);
    // Number 3, not 1 again, although client 2 with number 1 has left.
    QCOMPARE(rooms.clientNumber(4), std::optional<qint64>(3));
    QCOMPARE(w.takeFor(1), QStringList{opened(3)});
    // The host leaving sends off to every remaining client; client 4 still holds the on from its
    // own join, so it sees on then off.
    rooms.remove(1, w.clock.now());
    QCOMPARE(w.takeFor(3), QStringList{off});
    QCOMPARE(w.takeFor(4), (QStringList{on, off}));
    QVERIFY(w.sent.isEmpty());
}

// A client that arrives first gets off, and its texts are dropped while no host is there.
void TestRelayRooms::clientsWaitingBeforeTheHost()
{
    RoomWire w;
    RelayRooms rooms = w.make();
    QCOMPARE(rooms.addClient(5, room, w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(w.takeFor(5), QStringList{off});
    rooms.receive(5, (QStringLiteral("nobody listens")).toUtf8());
    QVERIFY(w.sent.isEmpty());
    // The host is told about the waiting client as number 1, and the client then gets on.
    QCOMPARE(rooms.addHost(6, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(w.takeFor(6), QStringList{opened(1)});
    QCOMPARE(w.takeFor(5), QStringList{on});
}

// The key is compared whole: one character more or one less is refused, and only the exact key
// takes the room back.
void TestRelayRooms::hostKeyIsChecked()
{
    RoomWire w;
    RelayRooms rooms = w.make();
    QCOMPARE(rooms.addHost(1, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    rooms.remove(1, w.clock.now());
    // The room keeps its key after the host has gone.
    QCOMPARE(rooms.addHost(2, room, key + QLatin1Char('x'), home, w.clock.now()),
             RelayRooms::Refusal::WrongKey);
    QCOMPARE(rooms.addHost(3, room, key.chopped(1), home, w.clock.now()),
             RelayRooms::Refusal::WrongKey);
    QCOMPARE(rooms.addHost(4, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    // A name never used has no key yet, so any key makes a new room.
    QCOMPARE(
        rooms.addHost(5, QStringLiteral("otherroom"), QStringLiteral("k"), home, w.clock.now()),
        RelayRooms::Refusal::None);
}

// A second connection with the right key takes the room over and the old host connection is
// closed.
void TestRelayRooms::rightKeyReplacesTheHost()
{
    RoomWire w;
    RelayRooms rooms = w.make();
    QCOMPARE(rooms.addHost(1, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(rooms.addClient(2, room, w.clock.now()), RelayRooms::Refusal::None);
    w.sent.clear();
    QCOMPARE(rooms.addHost(3, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    // The new host gets the open event for the client already in the room, and the client sees no
    // off or on in between.
    QCOMPARE(w.closed, QList<PeerId>{1});
    QCOMPARE(w.takeFor(3), QStringList{opened(1)});
    QVERIFY(w.takeFor(2).isEmpty()); // the room never lost its host
    rooms.remove(1, w.clock.now());  // the old connection's end changes nothing
    QVERIFY(w.sent.isEmpty());
    rooms.receive(2, (QStringLiteral("x")).toUtf8());
    // The client keeps number 1 under the new host.
    QCOMPARE(w.takeFor(3), QStringList{frame(1, QStringLiteral("x"))});
}

// Room a holds only clients, so it fills up at two clients but uses no room slot; rooms b and c
// use the two slots, so d is refused.
void TestRelayRooms::limits()
{
    RoomWire w;
    RelayRooms rooms = w.make({2, 2, 8, 1h});
    QCOMPARE(rooms.addClient(1, QStringLiteral("a"), w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(rooms.addClient(2, QStringLiteral("a"), w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(rooms.addClient(3, QStringLiteral("a"), w.clock.now()), RelayRooms::Refusal::RoomFull);
    QCOMPARE(rooms.addHost(4, QStringLiteral("b"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
    QCOMPARE(rooms.addHost(5, QStringLiteral("c"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
    QCOMPARE(rooms.addHost(6, QStringLiteral("d"), key, home, w.clock.now()),
             RelayRooms::Refusal::TooManyRooms);
    // A room whose host left gives its slot up at once; its name stays reserved.
    rooms.remove(4, w.clock.now());
    QCOMPARE(rooms.addHost(6, QStringLiteral("d"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
    // Rooms c and d; b no longer counts.
    QCOMPARE(rooms.roomCount(), 2);
    QCOMPARE(rooms.addHost(7, QStringLiteral("b"), QStringLiteral("other"), home, w.clock.now()),
             RelayRooms::Refusal::WrongKey);
    // Its host coming back needs a slot like any other.
    QCOMPARE(rooms.addHost(8, QStringLiteral("b"), key, home, w.clock.now()),
             RelayRooms::Refusal::TooManyRooms);
    rooms.remove(6, w.clock.now());
    QCOMPARE(rooms.addHost(8, QStringLiteral("b"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
}

// 1030 clients, each waiting in a room of its own, while only four rooms are allowed; roomCount
// stays 0, so none of them blocks a host.
void TestRelayRooms::hostlessJoinsTakeNoRoomSlot()
{
    // Idle joins to made-up room names once filled the room table, so that a real host
    // was refused.
    RoomWire w;
    RelayRooms rooms = w.make({4, 32, 8, 1h});
    for (PeerId peer = 100; peer < 1130; ++peer) {
        QCOMPARE(rooms.addClient(peer, QStringLiteral("r%1").arg(peer), w.clock.now()),
                 RelayRooms::Refusal::None);
    }
    QCOMPARE(rooms.roomCount(), 0);
    QCOMPARE(rooms.addHost(1, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    // A waiting client is found by the host that comes for its room.
    QCOMPARE(rooms.addHost(2, QStringLiteral("r100"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
    QCOMPARE(w.takeFor(2), QStringList{opened(1)});
    for (PeerId peer = 101; peer < 1130; ++peer)
        rooms.remove(peer, w.clock.now());
    // Hosts 1 and 2 and client 100 are left, in the rooms room and r100.
    QCOMPARE(rooms.peerCount(), 3);
    QCOMPARE(rooms.roomCount(), 2);
}

// Uses a 24-hour hold; more than a thousand other names come and go first, so this checks that the
// churn does not push out the held key.
void TestRelayRooms::hostKeyIsHeldAfterTheHostLeaves()
{
    // After churn, a host with another key once took over a room whose host had left.
    RoomWire w;
    RelayRooms rooms = w.make({16, 32, 8, 24h});
    QCOMPARE(rooms.addHost(1, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    rooms.remove(1, w.clock.now());
    const QString other = QStringLiteral("192.0.2.99");
    for (PeerId peer = 100; peer < 1130; ++peer) {
        QCOMPARE(rooms.addClient(peer, QStringLiteral("x%1").arg(peer), w.clock.now()),
                 RelayRooms::Refusal::None);
        rooms.remove(peer, w.clock.now());
    }
    // 23 hours after the host left is still inside the hold, so another key from another address
    // is refused while the right key is taken.
    w.clock.advance(23h);
    QCOMPARE(rooms.addHost(2, room, QStringLiteral("stolen"), other, w.clock.now()),
             RelayRooms::Refusal::WrongKey);
    QCOMPARE(rooms.addHost(3, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    rooms.remove(3, w.clock.now());
    // Past the hold the name is free again.
    w.clock.advance(24h);
    QCOMPARE(rooms.addHost(4, room, QStringLiteral("new"), other, w.clock.now()),
             RelayRooms::Refusal::None);
}

// Three rooms are allowed per address here, so the fourth room from home is refused while another
// address still gets one.
void TestRelayRooms::roomsPerAddress()
{
    RoomWire w;
    RelayRooms rooms = w.make({100, 32, 3, 1h});
    for (PeerId peer = 1; peer <= 3; ++peer) {
        QCOMPARE(rooms.addHost(peer, QStringLiteral("own%1").arg(peer), key, home, w.clock.now()),
                 RelayRooms::Refusal::None);
    }
    QCOMPARE(rooms.addHost(4, QStringLiteral("own4"), key, home, w.clock.now()),
             RelayRooms::Refusal::TooManyRoomsFromAddress);
    QCOMPARE(
        rooms.addHost(5, QStringLiteral("theirs"), key, QStringLiteral("192.0.2.7"), w.clock.now()),
        RelayRooms::Refusal::None);
    // Coming back to one's own room is not a new room.
    QCOMPARE(rooms.addHost(6, QStringLiteral("own1"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
    // Rooms whose host left count no more: a renewed pairing, or another computer behind
    // the same router, gets a room.
    rooms.remove(3, w.clock.now());
    // After host 3 left, home has own1 (now hosted by 6) and own2, so own5 makes three and own6 is
    // refused.
    QCOMPARE(rooms.addHost(7, QStringLiteral("own5"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
    QCOMPARE(rooms.addHost(8, QStringLiteral("own6"), key, home, w.clock.now()),
             RelayRooms::Refusal::TooManyRoomsFromAddress);
    // Removing 1 changes nothing, because host 6 replaced it; only 2 and 7 free their counts for
    // own6.
    for (PeerId peer : {1, 2, 7})
        rooms.remove(peer, w.clock.now());
    QCOMPARE(rooms.addHost(8, QStringLiteral("own6"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
    QCOMPARE(rooms.roomCount(), 3); // own6, theirs and own1 (hosted by 6)
}

// At most three names are held; four hosts leave one minute apart, so the fourth release pushes
// out h1, the oldest.
void TestRelayRooms::heldNamesAreBoundedOldestFirst()
{
    RoomWire w;
    RelayRooms rooms = w.make({4, 32, 8, 24h, 3});
    for (PeerId peer = 1; peer <= 4; ++peer) {
        QCOMPARE(rooms.addHost(peer, QStringLiteral("h%1").arg(peer), key, home, w.clock.now()),
                 RelayRooms::Refusal::None);
        rooms.remove(peer, w.clock.now());
        w.clock.advance(1min);
    }
    QCOMPARE(rooms.heldNameCount(), 3);
    QCOMPARE(rooms.roomCount(), 0);
    // The oldest name went; the others still keep their key.
    QCOMPARE(rooms.addHost(10, QStringLiteral("h1"), QStringLiteral("other"), home, w.clock.now()),
             RelayRooms::Refusal::None);
    QCOMPARE(rooms.addHost(11, QStringLiteral("h2"), QStringLiteral("other"), home, w.clock.now()),
             RelayRooms::Refusal::WrongKey);
    // A host that comes back takes its name out of the reserved ones.
    QCOMPARE(rooms.addHost(12, QStringLiteral("h4"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
    QCOMPARE(rooms.heldNameCount(), 2);
    // Clients left in a room whose host went wait for it without a room slot.
    QCOMPARE(rooms.addClient(13, QStringLiteral("h4"), w.clock.now()), RelayRooms::Refusal::None);
    rooms.remove(12, w.clock.now());
    // Only h1, hosted by 10, still counts; h4 lost its host again and is held once more.
    QCOMPARE(rooms.roomCount(), 1);
    // Client 13 got on while host 12 was there and off when it left.
    QCOMPARE(w.takeFor(13), (QStringList{on, off}));
    QCOMPARE(rooms.addHost(14, QStringLiteral("h4"), key, home, w.clock.now()),
             RelayRooms::Refusal::None);
    QCOMPARE(w.takeFor(13), QStringList{on});
}

// A frame from the host to a client number not in the room, a text from a peer in no room, and
// removing that peer are each ignored: nothing is sent and nothing is closed.
void TestRelayRooms::strayTextsAreDropped()
{
    RoomWire w;
    RelayRooms rooms = w.make();
    QCOMPARE(rooms.addHost(1, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(rooms.addClient(2, room, w.clock.now()), RelayRooms::Refusal::None);
    w.sent.clear();
    rooms.receive(1, (frame(9, QStringLiteral("gone"))).toUtf8()); // no such client
    rooms.receive(99, (QStringLiteral("unknown peer")).toUtf8());
    rooms.remove(99, w.clock.now());
    QVERIFY(w.sent.isEmpty());
    QVERIFY(w.closed.isEmpty());
}

void TestRelayRooms::hostTextsThatAreNoHostFramesCloseTheHost_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("an event, which is the relay's") << QByteArray(R"({"c":1,"ev":"close"})");
    QTest::newRow("not JSON") << QByteArray("not a frame");
    QTest::newRow("client as text") << QByteArray(R"({"c":"1","d":"x"})");
    QTest::newRow("cut") << QByteArray(R"({"c":1,"d":"x)");
}

// Such a text is not forwarded to the client, and the host alone is closed, with a reason that is
// not empty.
void TestRelayRooms::hostTextsThatAreNoHostFramesCloseTheHost()
{
    QFETCH(QByteArray, text);
    RoomWire w;
    RelayRooms rooms = w.make();
    QCOMPARE(rooms.addHost(1, room, key, home, w.clock.now()), RelayRooms::Refusal::None);
    QCOMPARE(rooms.addClient(2, room, w.clock.now()), RelayRooms::Refusal::None);
    w.sent.clear();
    rooms.receive(1, text);
    QVERIFY(w.sent.isEmpty());
    QCOMPARE(w.closed, QList<PeerId>{1});
    QVERIFY(!w.reasons.first().isEmpty());
}

void TestRelayRooms::requests_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<std::optional<RelayRequest>>("expected");
    using Role = RelayRequest::Role;
    QTest::newRow("join") << QStringLiteral("ws://r/v1/room/abc234/join")
                          << std::optional(RelayRequest{Role::Join, QStringLiteral("abc234"), {}});
    QTest::newRow("host") << QStringLiteral("ws://r/v1/room/abc/host?key=K3y")
                          << std::optional(RelayRequest{Role::Host, QStringLiteral("abc"),
                                                        QStringLiteral("K3y")});
    QTest::newRow("behind a sub-path")
        << QStringLiteral("ws://r/base//v1/room/abc/join")
        << std::optional(RelayRequest{Role::Join, QStringLiteral("abc"), {}});
    QTest::newRow("host without key")
        << QStringLiteral("ws://r/v1/room/abc/host") << std::optional<RelayRequest>();
    QTest::newRow("two keys") << QStringLiteral("ws://r/v1/room/abc/host?key=a&key=b")
                              << std::optional<RelayRequest>();
    QTest::newRow("key with symbols")
        << QStringLiteral("ws://r/v1/room/abc/host?key=a%26b") << std::optional<RelayRequest>();
    QTest::newRow("room with dot")
        << QStringLiteral("ws://r/v1/room/a.b/join") << std::optional<RelayRequest>();
    QTest::newRow("empty room") << QStringLiteral("ws://r/v1/room//join")
                                << std::optional<RelayRequest>();
    QTest::newRow("other action") << QStringLiteral("ws://r/v1/room/abc/watch")
                                  << std::optional<RelayRequest>();
    QTest::newRow("trailing part")
        << QStringLiteral("ws://r/v1/room/abc/join/x") << std::optional<RelayRequest>();
    QTest::newRow("root") << QStringLiteral("ws://r/") << std::optional<RelayRequest>();
}

void TestRelayRooms::requests()
{
    QFETCH(QString, url);
    QFETCH(std::optional<RelayRequest>, expected);
    // Comparing optionals covers both the refused URLs and every field of an accepted request.
    QCOMPARE(RelayRequest::fromUrl(QUrl(url)), expected);
}

void TestRelayRooms::configFromArguments()
{
    const auto defaults = relayConfigFromArguments({QStringLiteral("velmora-relay")});
    QVERIFY(defaults);
    QCOMPARE(defaults->address, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(defaults->port, quint16(8787));
    const auto chosen = relayConfigFromArguments(
        {QStringLiteral("velmora-relay"), QStringLiteral("--listen"), QStringLiteral("0.0.0.0"),
         QStringLiteral("--port"), QStringLiteral("9000"), QStringLiteral("--max-clients-per-room"),
         QStringLiteral("4"), QStringLiteral("--handshake-timeout"), QStringLiteral("2500")});
    QVERIFY(chosen);
    QCOMPARE(chosen->address, QHostAddress(QHostAddress::AnyIPv4));
    QCOMPARE(chosen->port, quint16(9000));
    QCOMPARE(chosen->maxClientsPerRoom, 4);
    QCOMPARE(chosen->handshakeTimeout, std::chrono::milliseconds(2500));
    // Each of these yields no config: a port past 16 bits, a host name in place of an address,
    // zero rooms and an unknown flag.
    QVERIFY(!relayConfigFromArguments(
        {QStringLiteral("r"), QStringLiteral("--port"), QStringLiteral("70000")}));
    QVERIFY(!relayConfigFromArguments(
        {QStringLiteral("r"), QStringLiteral("--listen"), QStringLiteral("example.org")}));
    QVERIFY(!relayConfigFromArguments(
        {QStringLiteral("r"), QStringLiteral("--max-rooms"), QStringLiteral("0")}));
    QVERIFY(!relayConfigFromArguments({QStringLiteral("r"), QStringLiteral("--bogus")}));
}

VEL_TEST_MAIN_CORE(TestRelayRooms)
#include "test_relay_rooms.moc"
