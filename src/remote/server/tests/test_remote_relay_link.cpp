#include "remote_server/remote_relay_link.h"

#include "remote_protocol/remote_relay.h"

#include "fake_remote_sources.h"

#include "testsupport/fake_clock.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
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

const QString token = QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0");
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
            host = server.nextPendingConnection();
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
        return openAll(token, texts);
    }
};

} // namespace

class TestRemoteRelayLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backoffDoublesUpToThirtySeconds();
    void relayClientsComeAndGo();
    void lossDetachesOnlyRelayClients();
    void stoppedLinkPlansNothing();
    void unusableAddressNeverConnects();
    void unverifiedCertificateIsRefused();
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

void TestRemoteRelayLink::relayClientsComeAndGo()
{
    FakeTerminals terminals;
    terminals.add(QStringLiteral("/a"));
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(token), &terminals, nullptr);
    FakeRelay relay;
    RemoteRelayLink link(&hub, relay.base(), room, hostKey);
    QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
    link.connectToRelay();
    QVERIFY(online.wait());
    QCOMPARE(online.first().first().toBool(), true);
    QCOMPARE(relay.requested.path(), QStringLiteral("/v1/room/%1/host").arg(room));
    QCOMPARE(relay.requested.query(), QStringLiteral("key=") + hostKey);

    // A client opens: it is greeted through host frames, then its request is answered.
    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(3, true));
    relay.host->sendTextMessage(RemoteRelay::hostFrame(
        3, RemoteSealer(token).seal(RemoteOutbound(RemoteOutbound::Subscribe{1}).encoded())));
    QTRY_COMPARE(relay.frames.size(), 3);
    const auto got = relay.takeFor(3);
    QCOMPARE(got.size(), 3);
    QVERIFY(got[0].as<RemoteInbound::Hello>());
    QVERIFY(got[1].as<RemoteInbound::Sessions>());
    QVERIFY(got[2].as<RemoteInbound::Snapshot>());

    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(3, false));
    QTRY_COMPARE(hub.clientCount(), 0);
    // A later payload from client 3 still acts, but nobody is answered.
    relay.host->sendTextMessage(RemoteRelay::hostFrame(
        3, RemoteSealer(token).seal(RemoteOutbound(RemoteOutbound::Input{1, "x"}).encoded())));
    relay.host->sendTextMessage(QStringLiteral("not a frame"));
    QTRY_COMPARE(terminals.inputs.size(), 1);
    QVERIFY(relay.frames.isEmpty());
}

void TestRemoteRelayLink::lossDetachesOnlyRelayClients()
{
    FakeTerminals terminals;
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(token), &terminals, nullptr);
    const RemoteClientKey local{RemoteTransport::LocalNetwork, 3};
    hub.attach(local, [](const QString &) {});
    TestSupport::FakeClock clock;
    FakeRelay relay;
    RemoteRelayLink link(&hub, relay.base(), room, hostKey, nullptr, [&] { return clock.now(); });
    QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
    link.connectToRelay();
    QVERIFY(online.wait());
    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(3, true));
    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(4, true));
    QTRY_COMPARE(hub.clientCount(), 3);

    relay.host->close();
    QTRY_COMPARE(link.isOnline(), false);
    QCOMPARE(hub.clientCount(), 1);
    QVERIFY(hub.hasClient(local));
    // The first retry comes one second after the loss.
    QCOMPARE(link.retryDue(), std::optional(clock.now() + 1s));
}

void TestRemoteRelayLink::stoppedLinkPlansNothing()
{
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(token), nullptr, nullptr);
    FakeRelay relay;
    RemoteRelayLink link(&hub, relay.base(), room, hostKey);
    QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
    link.connectToRelay();
    QVERIFY(online.wait());
    relay.host->sendTextMessage(RemoteRelay::clientPresenceFrame(3, true));
    QTRY_COMPARE(hub.clientCount(), 1);
    link.stop();
    QCOMPARE(link.isOnline(), false);
    QCOMPARE(hub.clientCount(), 0);
    QSignalSpy gone(relay.host, &QWebSocket::disconnected);
    QVERIFY(relay.host->state() == QAbstractSocket::UnconnectedState || gone.wait());
    QCOMPARE(link.retryDue(), std::nullopt);
    link.connectToRelay();
    QCOMPARE(relay.server.hasPendingConnections(), false);
}

void TestRemoteRelayLink::unusableAddressNeverConnects()
{
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(token), nullptr, nullptr);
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
    QTRY_VERIFY(unreachable.retryDue().has_value());
    QCOMPARE(*unreachable.retryDue(), clock.now() + 1s);
    QVERIFY(!unreachable.isOnline());
}

void TestRemoteRelayLink::unverifiedCertificateIsRefused()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    FakeTerminals terminals;
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(token), &terminals, nullptr);
    FakeRelay relay(QWebSocketServer::SecureMode);
    QVERIFY(relay.server.isListening());
    {
        RemoteRelayLink link(&hub, relay.base(), room, hostKey);
        QSignalSpy online(&link, &RemoteRelayLink::onlineChanged);
        link.connectToRelay();
        // The handshake fails and the link plans another try, never having gone online.
        QTRY_VERIFY(link.retryDue().has_value());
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
    const bool wentOnline = online.wait();
    QSslConfiguration::setDefaultConfiguration(saved);
    QVERIFY(wentOnline);
    QVERIFY(link.isOnline());
}

VEL_TEST_MAIN_CORE(TestRemoteRelayLink)
#include "test_remote_relay_link.moc"
