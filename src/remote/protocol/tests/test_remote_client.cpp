/*
 * Drives RemoteClient against a local WebSocket server that seals and opens messages with the same
 * token. FakeMac accepts one connection and decodes what the client sends into received, and say
 * seals an inbound message to the client. Each test connects, waits until the server has its peer,
 * then sends messages and checks the client's status, listings, errors, previews, sessions and
 * signals. Checks on later state rely on messages from one socket being handled in order.
 */
#include "remote_protocol/remote_client.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace Remote::Protocol;
using namespace std::chrono_literals;

namespace {

// Both sides get the same token, so the client and the server derive the same key.
const QString token = QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0");

// A stand-in computer: accepts the companion and sends what the test tells it to.
struct FakeMac
{
    QWebSocketServer server{QStringLiteral("fake"), QWebSocketServer::NonSecureMode};
    QWebSocket *peer = nullptr;
    QList<RemoteOutbound> received;
    RemoteSealer sealer{token};

    FakeMac()
    {
        // Port 0 lets the system pick a free port, which pairing reads back.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            // The server leaves its sockets to the caller; this one goes with the server.
            peer = server.nextPendingConnection();
            peer->setParent(&server);
            // Texts that do not open with the shared key are ignored; opened ones are decoded and
            // kept for tests to count.
            QObject::connect(peer, &QWebSocket::textMessageReceived, [this](const QString &t) {
                if (const auto opened = sealer.open(t))
                    received.append(*RemoteOutbound::decode(*opened));
            });
        });
    }
    RemotePairing pairing() const
    {
        return {QStringLiteral("127.0.0.1"), server.serverPort(), token, {}, {},
                QStringLiteral("desk")};
    }
    void say(const RemoteInbound &message)
    {
        peer->sendTextMessage(sealer.seal(message.encoded()));
    }
};

} // namespace

class TestRemoteClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unknownDestinationFails();
    void silentMacWithoutRelayFails();
    void keepsTheLatestListingsAndReasons();
    void listingsAndFailuresShareOneBound();
    void directSocketIgnoresRelayPresence();
    void unansweredHandshakeTimesOut();
    void exitAndNewAddress();
};

void TestRemoteClient::unknownDestinationFails()
{
    RemoteClient client;
    RemotePairing pairing;
    pairing.token = token; // no address, no relay
    client.connectTo(pairing);
    // The comparison comes straight after connectTo: the failure is set without waiting for any
    // event.
    QCOMPARE(client.status(), (RemoteClient::Status{RemoteClient::State::Failed, false,
                                                    QStringLiteral("つなぎ先が分かりません")}));
}

void TestRemoteClient::silentMacWithoutRelayFails()
{
    FakeMac mac;
    RemoteClient client({10ms, 2s}, nullptr);
    client.connectTo(mac.pairing());
    VEL_TRY_COMPARE(client.status().reason, QStringLiteral("コンピュータに届きません"));
    // The socket stays open: a late message still connects.
    VEL_TRY_VERIFY(mac.peer);
    mac.say(RemoteInbound::Hello{QStringLiteral("desk"), 1, {}, 0});
    VEL_TRY_COMPARE(client.status(),
                    (RemoteClient::Status{RemoteClient::State::Connected, true, {}}));
}

void TestRemoteClient::keepsTheLatestListingsAndReasons()
{
    FakeMac mac;
    RemoteClient client;
    client.connectTo(mac.pairing());
    VEL_TRY_VERIFY(mac.peer);
    // The 33 listings, f0 to f32, go past the bound of 32, so f0 is pushed out when f32 arrives.
    for (int i = 0; i < 33; ++i)
        mac.say(RemoteInbound::Listing{QStringLiteral("/f%1").arg(i), {}});
    mac.say(RemoteInbound::Listing{QStringLiteral("/f1"), {}}); // keeps its place
    // f33 then pushes out f1, which kept its old place, and /locked pushes out f2. That leaves f3
    // to f33 (31 entries) plus /locked.
    mac.say(RemoteInbound::Listing{QStringLiteral("/f33"), {}});
    mac.say(RemoteInbound::ListingFailed{QStringLiteral("/locked"), {}});
    mac.say(RemoteInbound::PreviewFailed{QStringLiteral("/x"), {}});
    // Messages on one socket arrive in order, so once /x is seen, all the earlier messages have
    // been handled.
    VEL_TRY_VERIFY(client.previews().contains(QStringLiteral("/x")));
    // The failed folder took a place of its own too.
    QVERIFY(!client.listings().contains(QStringLiteral("/f0")));
    QVERIFY(!client.listings().contains(QStringLiteral("/f1")));
    QVERIFY(!client.listings().contains(QStringLiteral("/f2")));
    QVERIFY(client.listings().contains(QStringLiteral("/f3")));
    QCOMPARE(client.listingErrors().value(QStringLiteral("/locked")), QStringLiteral("開けません"));
    QCOMPARE(client.previews().value(QStringLiteral("/x")),
             RemotePreview{RemotePreview::Failed{QStringLiteral("開けません")}});
    client.requestPreview(QStringLiteral("/x"));
    // Asking for the preview again clears the earlier failure.
    QVERIFY(!client.previews().contains(QStringLiteral("/x")));
}

void TestRemoteClient::listingsAndFailuresShareOneBound()
{
    FakeMac mac;
    RemoteClient client;
    client.connectTo(mac.pairing());
    VEL_TRY_VERIFY(mac.peer);
    // A folder that fails once between two listings keeps one place.
    const QString x = QStringLiteral("/x");
    mac.say(RemoteInbound::Listing{x, {}});
    mac.say(RemoteInbound::ListingFailed{x, QStringLiteral("gone")});
    mac.say(RemoteInbound::Listing{x, {}});
    // x plus f0 to f30 is exactly 32 entries, so nothing is pushed out yet.
    for (int i = 0; i < 31; ++i)
        mac.say(RemoteInbound::Listing{QStringLiteral("/f%1").arg(i), {}});
    VEL_TRY_VERIFY(client.listings().contains(QStringLiteral("/f30")));
    QCOMPARE(client.listings().size(), 32);
    QVERIFY(client.listings().contains(x));

    // Failures of folders never listed push the oldest out like listings do.
    for (int i = 0; i < 100; ++i)
        mac.say(RemoteInbound::ListingFailed{QStringLiteral("/locked%1").arg(i), {}});
    VEL_TRY_VERIFY(client.listingErrors().contains(QStringLiteral("/locked99")));
    QCOMPARE(client.listingErrors().size() + client.listings().size(), 32);
    QVERIFY(client.listings().isEmpty());
    QVERIFY(client.listingErrors().contains(QStringLiteral("/locked68")));
    QVERIFY(!client.listingErrors().contains(QStringLiteral("/locked67")));
}

void TestRemoteClient::directSocketIgnoresRelayPresence()
{
    FakeMac mac;
    RemoteClient client;
    client.connectTo(mac.pairing());
    VEL_TRY_VERIFY(mac.peer);
    RemoteSessionMeta a;
    a.id = 1;
    a.path = QStringLiteral("/a");
    mac.say(RemoteInbound::Sessions{{a}});
    VEL_TRY_COMPARE(client.sessions().size(), 1);
    // Whoever answers on the local network cannot pose as the relay.
    mac.peer->sendTextMessage(QStringLiteral("{\"ev\":\"host\",\"on\":false}"));
    // The sealed message after it shows that the frame has been read before the checks below run.
    mac.say(RemoteInbound::PreviewFailed{QStringLiteral("/sync"), {}});
    VEL_TRY_VERIFY(client.previews().contains(QStringLiteral("/sync")));
    QCOMPARE(client.sessions().size(), 1);
    QCOMPARE(client.status(), (RemoteClient::Status{RemoteClient::State::Connected, true, {}}));
}

void TestRemoteClient::unansweredHandshakeTimesOut()
{
    // A host that takes the connection and never answers the upgrade.
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&mute, &QTcpServer::newConnection, [&] {
        // Each connection is accepted and left silent, so no reply to the WebSocket upgrade ever
        // comes.
        while (mute.nextPendingConnection())
            ++connections;
    });
    RemoteClient client({1h, 10ms, 100ms}, nullptr);
    client.connectTo({QStringLiteral("127.0.0.1"), mute.serverPort(), token, {}, {}, {}});
    // The stalled socket counts as failed, and the client tries again.
    VEL_TRY_VERIFY(connections >= 2);
    // Between attempts the state stays Connecting rather than Failed.
    QCOMPARE(client.status().state, RemoteClient::State::Connecting);
}

void TestRemoteClient::exitAndNewAddress()
{
    FakeMac mac;
    RemoteClient client;
    QSignalSpy moved(&client, &RemoteClient::pairingChanged);
    QSignalSpy exited(&client, &RemoteClient::exited);
    client.connectTo(mac.pairing());
    VEL_TRY_VERIFY(mac.peer);
    RemoteSessionMeta a;
    a.id = 1;
    a.path = QStringLiteral("/a");
    RemoteSessionMeta b = a;
    b.id = 2;
    mac.say(RemoteInbound::Sessions{{a, b}});
    VEL_TRY_COMPARE(client.sessions().size(), 2);
    QList<QByteArray> output;
    client.watch(
        1, [](const QByteArray &) {}, [&](const QByteArray &d) { output.append(d); });
    mac.say(RemoteInbound::Exit{1});
    // Output sent after the Exit still reaches the watcher, and the session stays watched even
    // though it has left the list.
    mac.say(RemoteInbound::Output{1, "still listening"});
    VEL_TRY_COMPARE(output.size(), 1);
    QCOMPARE(client.sessions(), QList<RemoteSessionMeta>{b});
    QCOMPARE(exited.size(), 1);
    QVERIFY(client.isWatched(1));
    // The same address changes nothing; a new one is reported.
    mac.say(RemoteInbound::Hello{{}, 1, QStringLiteral("127.0.0.1"), mac.server.serverPort()});
    mac.say(RemoteInbound::Hello{{}, 1, QStringLiteral("192.168.1.5"), 50123});
    VEL_TRY_COMPARE(moved.size(), 1);
    QCOMPARE(moved.first().first().value<RemotePairing>().host, QStringLiteral("192.168.1.5"));
    // After a hello the watched session is subscribed again.
    VEL_TRY_COMPARE(mac.received.count(RemoteOutbound(RemoteOutbound::Subscribe{1})), 3);
}

VEL_TEST_MAIN_CORE(TestRemoteClient)
#include "test_remote_client.moc"
