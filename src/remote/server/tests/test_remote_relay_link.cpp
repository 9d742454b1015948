#include "remote_server/remote_relay_link.h"

#include "remote_protocol/remote_relay.h"

#include "fake_remote_sources.h"

#include "testsupport/fake_clock.h"
#include "testsupport/test_main.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace Remote::Protocol;
using namespace std::chrono_literals;
using Remote::Server::RelayBackoff;
using Remote::Server::RemoteClientKey;
using Remote::Server::RemoteHub;
using Remote::Server::RemoteRelayLink;
using Remote::Server::RemoteTransport;

namespace {

const QString linkToken = QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0");
const QString room = QStringLiteral("roomroomroomroomroomroomro");
const QString hostKey = QStringLiteral("HostKey0123456789HostKey01234567");

// A certificate for 127.0.0.1 that no authority signed, made for this test alone with
// `openssl req -x509 -newkey ec -days 36500`.
const char selfSignedKey[] = "-----BEGIN PRIVATE KEY-----\n"
                             "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQguzLj5gFDohnDNI6T\n"
                             "09vxwvOf1QA007dHNt1U4dBjlgihRANCAATCFeLt8yJ9cJO9i2dJDj6NDK3f66vj\n"
                             "Edh+cUZNfjQi9HhmjndbhGUEQp4DbHt/AbnLR2kI+acf+/gLAhmvGUJQ\n"
                             "-----END PRIVATE KEY-----\n";
const char selfSignedCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBmzCCAUGgAwIBAgIUbs3uP0u0K8lX2tWsveYeUaikgEAwCgYIKoZIzj0EAwIw\n"
    "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMzAyMDI0MVoYDzIxMjYxMTE5\n"
    "MDIwMjQxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
    "PQMBBwNCAATCFeLt8yJ9cJO9i2dJDj6NDK3f66vjEdh+cUZNfjQi9HhmjndbhGUE\n"
    "Qp4DbHt/AbnLR2kI+acf+/gLAhmvGUJQo28wbTAdBgNVHQ4EFgQUSPkA0yF/V3J6\n"
    "LXd7tUroVDnSTYcwHwYDVR0jBBgwFoAUSPkA0yF/V3J6LXd7tUroVDnSTYcwDwYD\n"
    "VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI\n"
    "zj0EAwIDSAAwRQIhAOCc2xB7h/iRSiz6tzXWdEVGIB8d8iTWSVI2KM03xHx/AiAX\n"
    "HFkHYfOx86x3PFc1ra6w8qgVAdX15qYRgk1Ylkv/ow==\n"
    "-----END CERTIFICATE-----\n";

// A stand-in relay that accepts one host and lets the test speak for the relay.
struct FakeRelay
{
    QWebSocketServer server;
    QWebSocket *host = nullptr;
    QUrl requested;
    QStringList frames;
    bool refuses = false; // turns every host away right after the handshake, as relays do
    int connections = 0;

    explicit FakeRelay(QWebSocketServer::SslMode mode = QWebSocketServer::NonSecureMode)
        : server(QStringLiteral("fake relay"), mode)
    {
        if (mode == QWebSocketServer::SecureMode) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setLocalCertificate(QSslCertificate(QByteArray(selfSignedCertificate)));
            tls.setPrivateKey(QSslKey(QByteArray(selfSignedKey), QSsl::Ec));
            server.setSslConfiguration(tls);
        }
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            // The server leaves its sockets to the caller; these go with the server.
            host = server.nextPendingConnection();
            host->setParent(&server);
            ++connections;
            if (refuses) {
                host->close(QWebSocketProtocol::CloseCodePolicyViolated,
                            QStringLiteral("wrong host key"));
                return;
            }
            requested = host->requestUrl();
            QObject::connect(host, &QWebSocket::textMessageReceived,
                             [this](const QString &t) { frames.append(t); });
        });
    }
    QString base() const
    {
        const bool secure = server.secureMode() == QWebSocketServer::SecureMode;
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(secure ? QStringLiteral("wss") : QStringLiteral("ws"))
            .arg(server.serverPort());
    }
    // The texts sent to one client, opened.
    QList<RemoteInbound> takeFor(qint64 client)
    {
        QStringList texts;
        for (qsizetype i = 0; i < frames.size();) {
            const auto event = RemoteRelay::HostEvent::fromText(frames[i]);
            if (event && event->client == client) {
                texts.append(event->sealed);
                frames.removeAt(i);
            } else {
                ++i;
            }
        }
        return openAll(linkToken, texts);
    }
};

// A relay that finishes the handshake by hand, tells of one client, and then never says
// anything again, not even to a ping: a connection that went quiet on the way.
struct QuietRelay
{
    QTcpServer server;
    QTcpSocket *host = nullptr;

    QuietRelay()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            host = server.nextPendingConnection();
            QObject::connect(host, &QTcpSocket::readyRead, [this] {
                const QByteArray request = host->peek(8192);
                if (!request.contains("\r\n\r\n"))
                    return;
                host->readAll();
                QByteArray accept;
                for (const QByteArray &line : request.split('\n')) {
                    if (line.toLower().startsWith("sec-websocket-key:"))
                        accept = QCryptographicHash::hash(
                                     QByteArray(line.mid(18).trimmed() +
                                                "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
                                     QCryptographicHash::Sha1)
                                     .toBase64();
                }
                const QByteArray event = RemoteRelay::clientPresenceFrame(3, true).toUtf8();
                host->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                            accept + "\r\n\r\n" + char(0x81) + char(event.size()) + event);
                QObject::disconnect(host, &QTcpSocket::readyRead, nullptr, nullptr);
            });
        });
    }
    QString base() const { return QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort()); }
};

} // namespace

class TestRemoteRelayLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backoffDoublesUpToThirtySeconds();
    void heartbeatPingsThenGivesUp();
    void relayClientsComeAndGo();
    void lossDetachesOnlyRelayClients();
    void stoppedLinkPlansNothing();
    void unusableAddressNeverConnects();
    void unverifiedCertificateIsRefused();
    void refusalFollowsTheBackoff();
    void quietConnectionIsLost();
    void relayThatStopsReadingIsLeft();
    void hostKeyNeverTravelsInTheClear_data();
    void hostKeyNeverTravelsInTheClear();
};

void TestRemoteRelayLink::backoffDoublesUpToThirtySeconds()
{
    TestSupport::FakeClock clock;
    RelayBackoff backoff;
    QList<qint64> gaps;
    for (int i = 0; i < 8; ++i) {
        const auto start = clock.now();
        const auto due = backoff.lost(start);
        QVERIFY(!backoff.takeDue(due - 1ms));
        QVERIFY(backoff.takeDue(due));
        QVERIFY(!backoff.takeDue(due)); // due once only
        gaps.append(std::chrono::duration_cast<std::chrono::seconds>(due - start).count());
        clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(due - start));
    }
    QCOMPARE(gaps, (QList<qint64>{1, 2, 4, 8, 16, 30, 30, 30}));
    backoff.opened();
    QCOMPARE(backoff.lost(clock.now()) - clock.now(), RelayBackoff::Clock::duration(1s));
}

void TestRemoteRelayLink::heartbeatPingsThenGivesUp()
{
    using Due = Remote::Server::RelayHeartbeat::Due;
    TestSupport::FakeClock clock;
    Remote::Server::RelayHeartbeat beat(15s, 30s);
    beat.heard(clock.now());
    QCOMPARE(beat.check(clock.now() + 14s), Due::Nothing);
    QCOMPARE(beat.next(), clock.now() + 15s);
    clock.advance(15s);
    QCOMPARE(beat.check(clock.now()), Due::Ping);
    // An answer puts the next ping an interval away.
    clock.advance(10s);
    beat.heard(clock.now());
    QCOMPARE(beat.check(clock.now() + 14s), Due::Nothing);
    clock.advance(15s);
    QCOMPARE(beat.check(clock.now()), Due::Ping);
    // No answer: nothing more until the time-out, then the connection is lost.
    QCOMPARE(beat.check(clock.now() + 29s), Due::Nothing);
    QCOMPARE(beat.check(clock.now() + 30s), Due::Lost);
}

void TestRemoteRelayLink::relayClientsComeAndGo()
{
    FakeTerminals terminals;
    terminals.add(QStringLiteral("/a"));
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(linkToken), &terminals, nullptr);
    FakeRelay relay;
    RemoteRelayLink link(&hub, relay.base(), room, hostKey);
    QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
    link.connectToRelay();
    QVERIFY(online.wait(TestSupport::hangGuardMs));
    QCOMPARE(online.first().first().toBool(), true);
    QCOMPARE(relay.requested.path(), QStringLiteral("/v1/room/%1/host").arg(room));
    QCOMPARE(relay.requested.query(), QStringLiteral("key=") + hostKey);

    // A client opens: it is greeted through host frames, then its request is answered.
    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(3, true));
    relay.host->sendTextMessage(RemoteRelay::hostFrame(
        3, RemoteSealer(linkToken).seal(RemoteOutbound(RemoteOutbound::Subscribe{1}).encoded())));
    VEL_TRY_COMPARE(relay.frames.size(), 3);
    const auto got = relay.takeFor(3);
    QCOMPARE(got.size(), 3);
    QVERIFY(got[0].as<RemoteInbound::Hello>());
    QVERIFY(got[1].as<RemoteInbound::Sessions>());
    QVERIFY(got[2].as<RemoteInbound::Snapshot>());

    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(3, false));
    VEL_TRY_COMPARE(hub.clientCount(), 0);
    // A later payload from client 3 still acts, but nobody is answered.
    relay.host->sendTextMessage(RemoteRelay::hostFrame(
        3, RemoteSealer(linkToken).seal(RemoteOutbound(RemoteOutbound::Input{1, "x"}).encoded())));
    relay.host->sendTextMessage(QStringLiteral("not a frame"));
    VEL_TRY_COMPARE(terminals.inputs.size(), 1);
    QVERIFY(relay.frames.isEmpty());
}

void TestRemoteRelayLink::lossDetachesOnlyRelayClients()
{
    FakeTerminals terminals;
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(linkToken), &terminals, nullptr);
    const RemoteClientKey local{RemoteTransport::LocalNetwork, 3};
    hub.attach(local, [](const QByteArray &) {});
    TestSupport::FakeClock clock;
    FakeRelay relay;
    RemoteRelayLink link(&hub, relay.base(), room, hostKey, nullptr, [&] { return clock.now(); });
    QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
    link.connectToRelay();
    QVERIFY(online.wait(TestSupport::hangGuardMs));
    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(3, true));
    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(4, true));
    VEL_TRY_COMPARE(hub.clientCount(), 3);

    relay.host->close();
    VEL_TRY_COMPARE(link.isOnline(), false);
    QCOMPARE(hub.clientCount(), 1);
    QVERIFY(hub.hasClient(local));
    // The first retry comes one second after the loss.
    QCOMPARE(link.retryDue(), std::optional(clock.now() + 1s));
}

void TestRemoteRelayLink::stoppedLinkPlansNothing()
{
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(linkToken), nullptr, nullptr);
    FakeRelay relay;
    RemoteRelayLink link(&hub, relay.base(), room, hostKey);
    QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
    link.connectToRelay();
    QVERIFY(online.wait(TestSupport::hangGuardMs));
    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(3, true));
    VEL_TRY_COMPARE(hub.clientCount(), 1);
    link.stop();
    QCOMPARE(link.isOnline(), false);
    QCOMPARE(hub.clientCount(), 0);
    QSignalSpy gone(relay.host, &QWebSocket::disconnected);
    QVERIFY(relay.host->state() == QAbstractSocket::UnconnectedState ||
            gone.wait(TestSupport::hangGuardMs));
    QCOMPARE(link.retryDue(), std::nullopt);
    link.connectToRelay();
    QCOMPARE(relay.server.hasPendingConnections(), false);
}

void TestRemoteRelayLink::unusableAddressNeverConnects()
{
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(linkToken), nullptr, nullptr);
    RemoteRelayLink link(&hub, QStringLiteral("ws://bad host\n"), room, hostKey);
    link.connectToRelay();
    QCOMPARE(link.retryDue(), std::nullopt);
    QVERIFY(!link.isOnline());

    // An address that forms but does not answer plans the next attempt.
    QWebSocketServer closed(QStringLiteral("closed"), QWebSocketServer::NonSecureMode);
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    TestSupport::FakeClock clock;
    RemoteRelayLink unreachable(&hub, QStringLiteral("ws://127.0.0.1:%1").arg(port), room, hostKey,
                                nullptr, [&] { return clock.now(); });
    unreachable.connectToRelay();
    VEL_TRY_VERIFY(unreachable.retryDue().has_value());
    QCOMPARE(*unreachable.retryDue(), clock.now() + 1s);
    QVERIFY(!unreachable.isOnline());
}

void TestRemoteRelayLink::unverifiedCertificateIsRefused()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    FakeTerminals terminals;
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(linkToken), &terminals, nullptr);
    FakeRelay relay(QWebSocketServer::SecureMode);
    QVERIFY(relay.server.isListening());
    {
        RemoteRelayLink link(&hub, relay.base(), room, hostKey);
        QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
        link.connectToRelay();
        // The handshake fails and the link plans another try, never having gone online.
        VEL_TRY_VERIFY(link.retryDue().has_value());
        QCOMPARE(online.count(), 0);
        QCOMPARE(relay.host, nullptr);
    }

    // The same relay once its certificate is trusted: the refusal above was the
    // certificate's, not the fake relay's.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(QSslCertificate(QByteArray(selfSignedCertificate)));
    QSslConfiguration::setDefaultConfiguration(trusting);
    RemoteRelayLink link(&hub, relay.base(), room, hostKey);
    QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
    link.connectToRelay();
    const bool wentOnline = online.wait(TestSupport::hangGuardMs);
    QSslConfiguration::setDefaultConfiguration(saved);
    QVERIFY(wentOnline);
    QVERIFY(link.isOnline());
}

void TestRemoteRelayLink::refusalFollowsTheBackoff()
{
    // A relay that completes every handshake and then refuses the host was once dialled
    // every second, the link going online and offline each time.
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(linkToken), nullptr, nullptr);
    TestSupport::FakeClock clock;
    FakeRelay relay;
    relay.refuses = true;
    RemoteRelayLink link(&hub, relay.base(), room, hostKey, nullptr, [&] { return clock.now(); });
    QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
    QList<qint64> delays;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        link.connectToRelay();
        VEL_TRY_VERIFY(link.retryDue().has_value());
        QCOMPARE(relay.connections, attempt);
        delays.append(
            std::chrono::duration_cast<std::chrono::seconds>(*link.retryDue() - clock.now())
                .count());
    }
    QCOMPARE(delays, (QList<qint64>{1, 2, 4}));
    QCOMPARE(link.status(), Remote::Server::RelayStatus::Refused);
    QCOMPARE(online.count(), 0);

    // Once the relay takes the host, it is online and the delays start over.
    relay.refuses = false;
    link.connectToRelay();
    VEL_TRY_VERIFY(link.isOnline());
    relay.host->close();
    VEL_TRY_VERIFY(link.retryDue().has_value());
    QCOMPARE(*link.retryDue(), clock.now() + 1s);
    QCOMPARE(link.status(), Remote::Server::RelayStatus::Offline);
}

void TestRemoteRelayLink::quietConnectionIsLost()
{
    FakeTerminals terminals;
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(linkToken), &terminals, nullptr);
    QuietRelay relay;
    RemoteRelayLink link(&hub, relay.base(), room, hostKey, nullptr,
                         &Remote::Server::RelayBackoff::Clock::now, {50ms, 300ms});
    link.connectToRelay();
    // The relay's event shows it took the host.
    VEL_TRY_VERIFY(link.isOnline());
    QCOMPARE(hub.clientCount(), 1);
    // Then nothing answers the pings: the connection is given up and tried again.
    VEL_TRY_VERIFY(!link.isOnline());
    QVERIFY(link.retryDue().has_value());
    QCOMPARE(hub.clientCount(), 0);
}

// A relay that takes the host and then reads no more: the output of a watched session
// would pile up here without end.
void TestRemoteRelayLink::relayThatStopsReadingIsLeft()
{
    FakeTerminals terminals;
    terminals.add(QStringLiteral("/a"));
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(linkToken), &terminals, nullptr);
    QuietRelay relay;
    RemoteRelayLink link(&hub, relay.base(), room, hostKey);
    link.connectToRelay();
    VEL_TRY_VERIFY(link.isOnline());
    relay.host->setReadBufferSize(64 * 1024);
    const RemoteClientKey client{RemoteTransport::Relay, 3};
    hub.receive(
        RemoteSealer(linkToken).seal(RemoteOutbound(RemoteOutbound::Subscribe{1}).encoded()),
        client);
    QCOMPARE(hub.watching(client), std::optional<qint64>(1));
    const QByteArray chunk(1024 * 1024, 'y');
    for (int i = 0; i < 64; ++i)
        hub.output(QStringLiteral("/a"), chunk);
    VEL_TRY_VERIFY(!link.isOnline());
    QCOMPARE(hub.clientCount(), 0);
    QVERIFY(link.retryDue().has_value());
}

void TestRemoteRelayLink::hostKeyNeverTravelsInTheClear_data()
{
    QTest::addColumn<QString>("relay");
    QTest::addColumn<bool>("safe");
    QTest::newRow("wss") << QStringLiteral("wss://relay.example.net") << true;
    QTest::newRow("ws on loopback") << QStringLiteral("ws://127.0.0.1:8787") << true;
    QTest::newRow("ws on localhost") << QStringLiteral("ws://LocalHost:8787") << true;
    QTest::newRow("ws on IPv6 loopback") << QStringLiteral("ws://[::1]:8787") << true;
    QTest::newRow("ws elsewhere") << QStringLiteral("ws://relay.invalid") << false;
    QTest::newRow("ws on the local network") << QStringLiteral("ws://192.168.1.5:8787") << false;
    QTest::newRow("ws on a name that starts like loopback")
        << QStringLiteral("ws://127.0.0.1.relay.invalid") << false;
    QTest::newRow("other scheme") << QStringLiteral("http://relay.invalid") << false;
    QTest::newRow("ws on the unspecified address") << QStringLiteral("ws://0.0.0.0:9") << false;
}

void TestRemoteRelayLink::hostKeyNeverTravelsInTheClear()
{
    QFETCH(QString, relay);
    QFETCH(bool, safe);
    QCOMPARE(RemoteRelayLink::isSafeAddress(*RemoteRelay::hostURL(relay, room, hostKey)), safe);
    if (safe)
        return;
    // No connection is tried, none is planned, and the link says why. (The address the
    // link is given is this computer's own, so that a link that did try reaches nobody
    // else.)
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(linkToken), nullptr, nullptr);
    RemoteRelayLink link(&hub, QStringLiteral("ws://0.0.0.0:9"), room, hostKey);
    QSignalSpy status(&link, &RemoteRelayLink::statusChanged);
    link.connectToRelay();
    QCOMPARE(link.status(), Remote::Server::RelayStatus::InsecureAddress);
    QCOMPARE(status.count(), 1);
    QCOMPARE(link.retryDue(), std::nullopt);
}

VEL_TEST_MAIN_CORE(TestRemoteRelayLink)
#include "test_remote_relay_link.moc"
