#include "remote_protocol/remote_client.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace Remote::Protocol;
using namespace std::chrono_literals;

namespace {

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
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            peer = server.nextPendingConnection();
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
    void exitAndNewAddress();
};

void TestRemoteClient::unknownDestinationFails()
{
    RemoteClient client;
    RemotePairing pairing;
    pairing.token = token; // no address, no relay
    client.connectTo(pairing);
    QCOMPARE(client.status(), (RemoteClient::Status{RemoteClient::State::Failed, false,
                                                    QStringLiteral("つなぎ先が分かりません")}));
}

void TestRemoteClient::silentMacWithoutRelayFails()
{
    FakeMac mac;
    RemoteClient client({10ms, 2s}, nullptr);
    client.connectTo(mac.pairing());
    QTRY_COMPARE(client.status().reason, QStringLiteral("Mac に届きません"));
    // The socket stays open: a late message still connects.
    QTRY_VERIFY(mac.peer);
    mac.say(RemoteInbound::Hello{QStringLiteral("desk"), 1, {}, 0});
    QTRY_COMPARE(client.status(), (RemoteClient::Status{RemoteClient::State::Connected, true, {}}));
}

void TestRemoteClient::keepsTheLatestListingsAndReasons()
{
    FakeMac mac;
    RemoteClient client;
    client.connectTo(mac.pairing());
    QTRY_VERIFY(mac.peer);
    for (int i = 0; i < 33; ++i)
        mac.say(RemoteInbound::Listing{QStringLiteral("/f%1").arg(i), {}});
    mac.say(RemoteInbound::Listing{QStringLiteral("/f1"), {}}); // keeps its place
    mac.say(RemoteInbound::Listing{QStringLiteral("/f33"), {}});
    mac.say(RemoteInbound::ListingFailed{QStringLiteral("/locked"), {}});
    mac.say(RemoteInbound::PreviewFailed{QStringLiteral("/x"), {}});
    QTRY_VERIFY(client.previews().contains(QStringLiteral("/x")));
    QVERIFY(!client.listings().contains(QStringLiteral("/f0")));
    QVERIFY(!client.listings().contains(QStringLiteral("/f1")));
    QVERIFY(client.listings().contains(QStringLiteral("/f2")));
    QCOMPARE(client.listingErrors().value(QStringLiteral("/locked")), QStringLiteral("開けません"));
    QCOMPARE(client.previews().value(QStringLiteral("/x")),
             RemotePreview{RemotePreview::Failed{QStringLiteral("開けません")}});
    client.requestPreview(QStringLiteral("/x"));
    QVERIFY(!client.previews().contains(QStringLiteral("/x")));
}

void TestRemoteClient::exitAndNewAddress()
{
    FakeMac mac;
    RemoteClient client;
    QSignalSpy moved(&client, &RemoteClient::pairingChanged);
    QSignalSpy exited(&client, &RemoteClient::exited);
    client.connectTo(mac.pairing());
    QTRY_VERIFY(mac.peer);
    RemoteSessionMeta a;
    a.id = 1;
    a.path = QStringLiteral("/a");
    RemoteSessionMeta b = a;
    b.id = 2;
    mac.say(RemoteInbound::Sessions{{a, b}});
    QTRY_COMPARE(client.sessions().size(), 2);
    QList<QByteArray> output;
    client.watch(
        1, [](const QByteArray &) {}, [&](const QByteArray &d) { output.append(d); });
    mac.say(RemoteInbound::Exit{1});
    mac.say(RemoteInbound::Output{1, "still listening"});
    QTRY_COMPARE(output.size(), 1);
    QCOMPARE(client.sessions(), QList<RemoteSessionMeta>{b});
    QCOMPARE(exited.size(), 1);
    QVERIFY(client.isWatched(1));
    // The same address changes nothing; a new one is reported.
    mac.say(RemoteInbound::Hello{{}, 1, QStringLiteral("127.0.0.1"), mac.server.serverPort()});
    mac.say(RemoteInbound::Hello{{}, 1, QStringLiteral("192.168.1.5"), 50123});
    QTRY_COMPARE(moved.size(), 1);
    QCOMPARE(moved.first().first().value<RemotePairing>().host, QStringLiteral("192.168.1.5"));
    // After a hello the watched session is subscribed again.
    QTRY_COMPARE(mac.received.count(RemoteOutbound(RemoteOutbound::Subscribe{1})), 3);
}

VEL_TEST_MAIN_CORE(TestRemoteClient)
#include "test_remote_client.moc"
