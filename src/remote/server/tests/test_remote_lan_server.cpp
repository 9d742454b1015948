#include "remote_server/remote_lan_server.h"

#include "remote_protocol/remote_limits.h"

#include "fake_remote_sources.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>

using namespace Remote::Protocol;
using namespace std::chrono_literals;
using Remote::Server::RemoteClientKey;
using Remote::Server::RemoteHub;
using Remote::Server::RemoteLANServer;
using Remote::Server::RemoteTransport;

namespace {

const QString lanToken = QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0");

enum class Proof
{
    Sent,    // sends a sealed message as soon as it is connected, as companions do
    Withheld // has no token and says nothing
};

// A companion's socket that collects every text it is sent.
struct Peer
{
    QWebSocket socket;
    QStringList texts;

    explicit Peer(quint16 port, Proof proof = Proof::Sent)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &t) { texts.append(t); });
        if (proof == Proof::Sent) {
            QObject::connect(&socket, &QWebSocket::connected, [this] {
                socket.sendTextMessage(
                    RemoteSealer(lanToken).seal(RemoteOutbound(RemoteOutbound::Ping{}).encoded()));
            });
        }
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    }
    bool isClosed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    bool waitForTexts(qsizetype count)
    {
        return TestSupport::waitFor([&] { return texts.size() >= count; });
    }
};

// A companion that completes the WebSocket handshake and then never reads again: the
// socket keeps at most a few bytes, so the kernel's buffers fill and stay full.
struct StalledPeer
{
    QTcpSocket socket;

    explicit StalledPeer(quint16 port)
    {
        socket.setReadBufferSize(64);
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write(QByteArrayLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                       "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                       "Sec-WebSocket-Version: 13\r\n\r\n"));
    }
};

// A masked client frame (RFC 6455, 5.2) of a short payload.
QByteArray clientFrame(quint8 opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char(payload.size() >> 8)).append(char(payload.size()));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ mask[i % 4]));
    return frame;
}

// A companion on a bare TCP socket: it proves the pairing with one sealed message, then
// either answers the server's pings as a phone's WebSocket does, or falls silent as a
// phone that went to sleep without closing its connection.
struct RawPeer
{
    enum class Pings
    {
        Answered,
        Unanswered
    };
    QTcpSocket socket;
    QByteArray received;
    bool upgraded = false;
    qsizetype pings = 0;

    RawPeer(quint16 port, Pings answer)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this, answer] {
            if (!upgraded || answer == Pings::Answered)
                read();
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write(QByteArrayLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                       "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                       "Sec-WebSocket-Version: 13\r\n\r\n"));
    }

    // Takes the server's unmasked frames and answers each ping with a pong.
    void read()
    {
        received += socket.readAll();
        if (!upgraded) {
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            received.remove(0, end + 4);
            upgraded = true;
            const RemoteSealer sealer(lanToken);
            socket.write(clientFrame(
                0x1, sealer.sealUtf8(RemoteOutbound(RemoteOutbound::Ping{}).encodedUtf8())));
        }
        while (received.size() >= 2) {
            qsizetype header = 2;
            quint64 length = quint8(received[1]) & 0x7F;
            if (length == 126) {
                if (received.size() < 4)
                    return;
                length = quint64(quint8(received[2])) << 8 | quint8(received[3]);
                header = 4;
            } else if (length == 127) {
                if (received.size() < 10)
                    return;
                length = 0;
                for (int i = 0; i < 8; ++i)
                    length = length << 8 | quint8(received[2 + i]);
                header = 10;
            }
            if (quint64(received.size()) < header + length)
                return;
            const quint8 opcode = quint8(received[0]) & 0x0F;
            const QByteArray payload = received.mid(header, qsizetype(length));
            received.remove(0, header + qsizetype(length));
            if (opcode == 0x9) {
                ++pings;
                socket.write(clientFrame(0xA, payload));
            }
        }
    }
};

struct LanFixture
{
    FakeTerminals terminals;
    FakeFiles files;
    RemoteHub hub{QStringLiteral("desk"), RemoteSealer(lanToken), &terminals, &files};
    RemoteLANServer lan;
    quint16 port;

    explicit LanFixture(RemoteLANLimits limits = {})
        : lan(&hub, nullptr, limits), port(lan.start(0, QHostAddress::LocalHost))
    {
    }
};

} // namespace

class TestRemoteLANServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectionsAreNumberedAndGreeted();
    void binaryUtf8CountsAsText();
    void closedConnectionsAreDetached();
    void oversizedMessageEndsTheConnection();
    void stopDetachesEveryone();
    void companionThatStopsReadingIsDropped();
    void connectionsAreCapped_data();
    void connectionsAreCapped();
    void onlyCompanionsWithTheKeyCountAndStay();
    void companionThatStopsAnsweringIsClosed();
    void companionThatAnswersPingsStays();
};

void TestRemoteLANServer::connectionsAreNumberedAndGreeted()
{
    LanFixture f;
    QVERIFY(f.port != 0);
    Peer first(f.port);
    QVERIFY(first.waitForTexts(2));
    QVERIFY(f.hub.hasClient({RemoteTransport::LocalNetwork, 10000}));
    const auto got = openAll(lanToken, first.texts);
    QCOMPARE(got.size(), 2);
    QVERIFY(got[0].as<RemoteInbound::Hello>());
    QVERIFY(got[1].as<RemoteInbound::Sessions>());
    first.socket.close();
    VEL_TRY_COMPARE(f.hub.clientCount(), 0);
    // Numbers are not given again after a disconnect.
    Peer second(f.port);
    QVERIFY(second.waitForTexts(2));
    QVERIFY(f.hub.hasClient({RemoteTransport::LocalNetwork, 10001}));
    // Pings are answered by the WebSocket layer.
    QSignalSpy pong(&second.socket, &QWebSocket::pong);
    second.socket.ping("hi");
    QVERIFY(pong.wait(TestSupport::hangGuardMs));
}

void TestRemoteLANServer::binaryUtf8CountsAsText()
{
    LanFixture f;
    Peer peer(f.port);
    QVERIFY(peer.waitForTexts(2));
    const RemoteSealer sealer(lanToken);
    peer.socket.sendBinaryMessage(
        sealer.sealUtf8(RemoteOutbound(RemoteOutbound::Shelf{}).encodedUtf8()));
    QVERIFY(peer.waitForTexts(3));
    QCOMPARE(openAll(lanToken, {peer.texts[2]}), QList<RemoteInbound>{RemoteInbound::Shelf{}});
    // Bytes that are not UTF-8 are dropped and the connection goes on.
    peer.socket.sendBinaryMessage(QByteArray("\xff\xfe", 2));
    peer.socket.sendTextMessage(sealer.seal(RemoteOutbound(RemoteOutbound::Shelf{}).encoded()));
    QVERIFY(peer.waitForTexts(4));
}

void TestRemoteLANServer::closedConnectionsAreDetached()
{
    LanFixture f;
    QSignalSpy counts(&f.hub, &RemoteHub::clientCountChanged);
    Peer a(f.port);
    Peer b(f.port);
    QVERIFY(a.waitForTexts(2) && b.waitForTexts(2));
    a.socket.abort();
    VEL_TRY_COMPARE(f.hub.clientCount(), 1);
    QCOMPARE(f.lan.connectionCount(), 1);
    QCOMPARE(counts.last().first().value<qsizetype>(), 1);
}

void TestRemoteLANServer::oversizedMessageEndsTheConnection()
{
    LanFixture f;
    Peer peer(f.port);
    QVERIFY(peer.waitForTexts(2));
    QSignalSpy closed(&peer.socket, &QWebSocket::disconnected);
    peer.socket.sendTextMessage(QString(RemoteLimits::maxOutboundSealedTextBytes + 1, u'A'));
    QVERIFY(closed.wait(TestSupport::hangGuardMs));
    VEL_TRY_COMPARE(f.hub.clientCount(), 0);
}

void TestRemoteLANServer::stopDetachesEveryone()
{
    LanFixture f;
    Peer peer(f.port);
    QVERIFY(peer.waitForTexts(2));
    f.lan.stop();
    QCOMPARE(f.lan.port(), 0);
    QCOMPARE(f.hub.clientCount(), 0);
    f.lan.send(QByteArrayLiteral("x"), 10000); // nothing to send to, nothing happens
    QSignalSpy closed(&peer.socket, &QWebSocket::disconnected);
    QVERIFY(peer.socket.state() == QAbstractSocket::UnconnectedState ||
            closed.wait(TestSupport::hangGuardMs));
}

void TestRemoteLANServer::companionThatStopsReadingIsDropped()
{
    LanFixture f(RemoteLANLimits{1024 * 1024});
    Peer reader(f.port);
    QVERIFY(reader.waitForTexts(2));
    StalledPeer stalled(f.port);
    VEL_TRY_COMPARE(f.lan.connectionCount(), 2);

    // Far more than the kernel buffers of both ends and the limit together; the reader
    // takes each message before the next goes out.
    const QByteArray chunk(256 * 1024, 'x');
    qsizetype sent = 0;
    while (f.lan.connectionCount() == 2 && sent < 128) {
        f.lan.send(chunk, 10000);
        f.lan.send(chunk, 10001);
        ++sent;
        VEL_TRY_COMPARE(reader.texts.size(), 2 + sent);
    }
    QCOMPARE(f.lan.connectionCount(), 1);
    QVERIFY(f.hub.hasClient({RemoteTransport::LocalNetwork, 10000}));
    QVERIFY(!f.hub.hasClient({RemoteTransport::LocalNetwork, 10001}));
    // One message larger than the limit still reaches a companion that keeps up.
    f.lan.send(QByteArray(2 * 1024 * 1024, 'y'), 10000);
    VEL_TRY_COMPARE(reader.texts.size(), 3 + sent);
    QCOMPARE(f.lan.connectionCount(), 1);
}

void TestRemoteLANServer::connectionsAreCapped_data()
{
    QTest::addColumn<qsizetype>("total");
    QTest::addColumn<qsizetype>("perAddress");
    QTest::newRow("in total") << qsizetype(3) << qsizetype(8);
    QTest::newRow("from one address") << qsizetype(8) << qsizetype(3);
}

void TestRemoteLANServer::connectionsAreCapped()
{
    QFETCH(qsizetype, total);
    QFETCH(qsizetype, perAddress);
    LanFixture f(RemoteLANLimits{8 * 1024 * 1024, total, perAddress, 1h});
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<Peer>(f.port, Proof::Withheld));
        QVERIFY(peers.back()->waitForTexts(2));
    }
    // One more is closed at once, whether it would prove itself or not.
    Peer extra(f.port);
    VEL_TRY_VERIFY(extra.isClosed());
    QCOMPARE(f.lan.connectionCount(), 3);
    QCOMPARE(f.hub.clientCount(), 0);
    // A place that frees up can be taken again.
    peers.front()->socket.abort();
    VEL_TRY_COMPARE(f.lan.connectionCount(), 2);
    Peer later(f.port);
    QVERIFY(later.waitForTexts(2));
    VEL_TRY_COMPARE(f.hub.clientCount(), 1);
}

void TestRemoteLANServer::onlyCompanionsWithTheKeyCountAndStay()
{
    const auto forgery = [] {
        return RemoteSealer(QStringLiteral("not the pairing token"))
            .seal(RemoteOutbound(RemoteOutbound::Ping{}).encoded());
    };
    {
        // Time enough for anyone to prove the pairing: only a message that opens counts,
        // however fast each peer is.
        LanFixture f(RemoteLANLimits{8 * 1024 * 1024, 64, 8, 1h});
        QSignalSpy counts(&f.hub, &RemoteHub::clientCountChanged);
        Peer companion(f.port);
        Peer stranger(f.port, Proof::Withheld);
        Peer forger(f.port, Proof::Withheld);
        QVERIFY(companion.waitForTexts(2) && stranger.waitForTexts(2) && forger.waitForTexts(2));
        forger.socket.sendTextMessage(forgery());
        VEL_TRY_COMPARE(f.hub.clientCount(), 1);
        QVERIFY(!companion.isClosed());
        QCOMPARE(counts.count(), 1);
    }
    // Those without a message that opens are closed after the time allowed (or, on a
    // machine too slow for the handshake within it, by the handshake's own limit).
    LanFixture f(RemoteLANLimits{8 * 1024 * 1024, 64, 8, 500ms});
    Peer stranger(f.port, Proof::Withheld);
    Peer forger(f.port, Proof::Withheld);
    QObject::connect(&forger.socket, &QWebSocket::connected, &forger.socket,
                     [&] { forger.socket.sendTextMessage(forgery()); });
    VEL_TRY_VERIFY(stranger.isClosed() && forger.isClosed());
    QCOMPARE(f.lan.connectionCount(), 0);
    QCOMPARE(f.hub.clientCount(), 0);
}

// A phone that sleeps or leaves the network closes nothing; its connection must not stay
// counted as a device nor hold its address's places for good.
void TestRemoteLANServer::companionThatStopsAnsweringIsClosed()
{
    LanFixture f(RemoteLANLimits{8 * 1024 * 1024, 64, 1, 1h, 0ms, 0ms});
    QSignalSpy counts(&f.hub, &RemoteHub::clientCountChanged);
    // No time is allowed for an answer, so the outcome does not hang on the machine's
    // speed: pinged as soon as its message opened, and let go at the next look.
    RawPeer asleep(f.port, RawPeer::Pings::Unanswered);
    // Counted once its message opened, then let go.
    VEL_TRY_COMPARE(counts.count(), 2);
    QCOMPARE(counts.first().first().value<qsizetype>(), 1);
    QCOMPARE(counts.last().first().value<qsizetype>(), 0);
    QCOMPARE(f.lan.connectionCount(), 0);
    // The place it held from its address is free for the phone once it wakes.
    Peer awake(f.port);
    QVERIFY(awake.waitForTexts(2));
    VEL_TRY_COMPARE(f.hub.clientCount(), 1);
}

void TestRemoteLANServer::companionThatAnswersPingsStays()
{
    LanFixture f(RemoteLANLimits{8 * 1024 * 1024, 64, 8, 1h, 0ms, 1h});
    RawPeer peer(f.port, RawPeer::Pings::Answered);
    // The server pings again only once the last ping was answered.
    VEL_TRY_VERIFY(peer.pings >= 5);
    QCOMPARE(f.lan.connectionCount(), 1);
    QCOMPARE(f.hub.clientCount(), 1);
}

VEL_TEST_MAIN_CORE(TestRemoteLANServer)
#include "test_remote_lan_server.moc"
