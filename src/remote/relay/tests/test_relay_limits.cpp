#include "relay_server.h"

#include "testsupport/hang_guard.h"
#include "testsupport/test_main.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>
#include <optional>

using namespace Remote::Relay;

namespace {

// A peer that speaks WebSocket by hand, so that it can leave a message unfinished or stop
// reading.
struct RawPeer
{
    QTcpSocket socket;
    bool upgraded = false;
    bool reading = true;
    QByteArray received; // what came after the handshake

    RawPeer(quint16 port, const QString &path)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            if (upgraded && reading)
                received += socket.readAll();
            else if (socket.peek(4096).contains("\r\n\r\n"))
                upgraded = socket.readAll().startsWith("HTTP/1.1 101");
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write("GET " + path.toUtf8() +
                     " HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n");
    }
    bool waitUpgraded()
    {
        return TestSupport::waitFor([this] { return upgraded; });
    }
    // One masked frame of `size` letters; opcode 1 starts a text message, 0 continues one.
    void frame(int opcode, bool last, qsizetype size)
    {
        frame(opcode, last, QByteArray(size, 'a'));
    }
    void frame(int opcode, bool last, const QByteArray &payload)
    {
        const qsizetype size = payload.size();
        QByteArray header;
        header.append(char((last ? 0x80 : 0) | opcode));
        if (size < 126) {
            header.append(char(0x80 | size));
        } else if (size < 65536) {
            header.append(char(0x80 | 126));
            header.append(char(size >> 8)).append(char(size & 0xff));
        } else {
            header.append(char(0x80 | 127));
            for (int i = 7; i >= 0; --i)
                header.append(char((quint64(size) >> (8 * i)) & 0xff));
        }
        header.append(QByteArray(4, '\0')); // a zero mask leaves the payload as it is
        socket.write(header + payload);
    }
    bool isClosed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    // Takes nothing more from the connection, so that what the relay sends waits in the
    // system's buffers and then in the relay; and takes everything again.
    void stopReading()
    {
        reading = false;
        socket.setReadBufferSize(4096);
        // A small kernel buffer too, which also stops it growing on its own: the relay's
        // queue then fills after a few megabytes rather than after tens of them, which a
        // sanitized build on a busy machine takes minutes to carry.
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    }
    void startReading()
    {
        reading = true;
        socket.setReadBufferSize(0);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
        received += socket.readAll();
    }
    // The relay's whole frames (unmasked) so far, with their opcodes.
    QList<QPair<int, QByteArray>> frames() const
    {
        QList<QPair<int, QByteArray>> found;
        eachFrame([&](int opcode, qsizetype at, qsizetype length) {
            found.append({opcode, received.mid(at, length)});
        });
        return found;
    }
    // How many whole frames came so far, without copying them: waits ask it often, and
    // a copy of every payload each time would make them slow.
    qsizetype frameCount() const
    {
        qsizetype count = 0;
        eachFrame([&](int, qsizetype, qsizetype) { ++count; });
        return count;
    }
    // Calls `frame` with the opcode, start and length of each whole frame's payload.
    template <typename Frame> void eachFrame(Frame frame) const
    {
        for (qsizetype at = 0; at + 2 <= received.size();) {
            const int opcode = received[at] & 0x0f;
            qsizetype length = received[at + 1] & 0x7f;
            qsizetype header = 2;
            if (length >= 126) {
                const int bytes = length == 126 ? 2 : 8;
                length = 0;
                for (int i = 0; i < bytes && at + 2 + i < received.size(); ++i)
                    length = length << 8 | quint8(received[at + 2 + i]);
                header += bytes;
            }
            if (at + header + length > received.size())
                break;
            frame(opcode, at + header, length);
            at += header + length;
        }
    }
    // The payload of the close frame among the relay's frames, or none.
    std::optional<QByteArray> closePayload() const
    {
        for (const auto &[opcode, payload] : frames())
            if (opcode == 8)
                return payload;
        return std::nullopt;
    }
};

struct Relay
{
    qint64 now = 0; // the relay's clock, which moves only when the test moves it
    RelayServer server;
    explicit Relay(RelayConfig config) : server(config, [this] { return now; })
    {
        QVERIFY(bool(server.listen()));
    }
    static RelayConfig config()
    {
        RelayConfig config;
        config.port = 0;
        return config;
    }
};

QString joinPath(int n)
{
    return QStringLiteral("/v1/room/room%1/join").arg(n);
}

// Steps told to a read watch: bytes still waiting, some taken, the time.
using WatchSteps = QList<std::tuple<bool, bool, qint64>>;

QUrl relayUrl(const Relay &relay, const QString &path)
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(relay.server.port()).arg(path));
}

} // namespace

class TestRelayLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectionsPerAddressAreCapped();
    void unfinishedMessagesStayWithinTheBudget();
    void wholeMessagesComeInOneFrame_data();
    void wholeMessagesComeInOneFrame();
    void hostTextsThatAreNoHostFramesAreClosedWithAReason();
    void unfinishedHandshakesAreCutOff();
    void readWatch_data();
    void readWatch();
    void aSlowReaderSlowsItsSendersAndLosesNothing();
    void aPeerThatTakesNothingForItsLimitIsDropped();
};

void TestRelayLimits::connectionsPerAddressAreCapped()
{
    RelayConfig config = Relay::config();
    config.maxConnectionsPerAddress = 3;
    Relay relay(config);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(std::make_unique<RawPeer>(relay.server.port(), joinPath(i)));
        QVERIFY(peers.back()->waitUpgraded());
    }
    VEL_TRY_COMPARE(relay.server.connectionCount(), 3);
    // The fourth was refused; when one leaves, another may come.
    peers.front()->socket.abort();
    VEL_TRY_COMPARE(relay.server.connectionCount(), 2);
    RawPeer later(relay.server.port(), joinPath(9));
    QVERIFY(later.waitUpgraded());
    VEL_TRY_COMPARE(relay.server.connectionCount(), 3);
}

void TestRelayLimits::unfinishedMessagesStayWithinTheBudget()
{
    // Peers that each hold most of a message without ever finishing it once cost their
    // whole message each, with no limit for the relay as a whole.
    RelayConfig config = Relay::config();
    config.bufferBudgetBytes = 1024 * 1024;
    config.maxClientMessageBytes = 1024 * 1024;
    Relay relay(config);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 8; ++i) {
        auto peer = std::make_unique<RawPeer>(relay.server.port(), joinPath(i));
        QVERIFY(peer->waitUpgraded());
        // Five frames of 60 KiB: 300 KiB of a message that never ends.
        peer->frame(1, false, 60 * 1024);
        for (int f = 0; f < 4; ++f)
            peer->frame(0, false, 60 * 1024);
        peers.push_back(std::move(peer));
    }
    VEL_TRY_VERIFY(std::count_if(peers.begin(), peers.end(),
                                 [](const auto &p) { return p->isClosed(); }) >= 5);
    QVERIFY(relay.server.bufferedBytes() <= config.bufferBudgetBytes);
    QVERIFY(relay.server.connectionCount() <= 3);
}

void TestRelayLimits::wholeMessagesComeInOneFrame_data()
{
    // Peers may send a message of any allowed size as one frame; only the message limit
    // of their role counts, and it is known from the frame's header. A host frame is read
    // whatever white space its writer puts between the members.
    QTest::addColumn<bool>("fromHost");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qsizetype>("messageBytes");
    QTest::addColumn<bool>("delivered");
    const RelayConfig limits;
    const QByteArray compact = R"({"c":1,"d":")";
    const QByteArray spaced = R"({ "c": 1, "d": ")";
    QTest::newRow("client, 1 MiB")
        << false << QByteArray() << qsizetype(limits.maxClientMessageBytes) << true;
    QTest::newRow("client, a byte over")
        << false << QByteArray() << qsizetype(limits.maxClientMessageBytes + 1) << false;
    QTest::newRow("host, 24 MiB") << true << compact << qsizetype(limits.maxHostMessageBytes)
                                  << true;
    QTest::newRow("host, a byte over")
        << true << compact << qsizetype(limits.maxHostMessageBytes + 1) << false;
    QTest::newRow("host with spaces, 24 MiB")
        << true << spaced << qsizetype(limits.maxHostMessageBytes) << true;
    QTest::newRow("host with spaces, a byte over")
        << true << spaced << qsizetype(limits.maxHostMessageBytes + 1) << false;
}

void TestRelayLimits::wholeMessagesComeInOneFrame()
{
    QFETCH(bool, fromHost);
    QFETCH(QByteArray, head);
    QFETCH(qsizetype, messageBytes);
    QFETCH(bool, delivered);
    Relay relay(Relay::config());
    const QString base = QStringLiteral("/v1/room/big");
    const QString hostPath = base + QStringLiteral("/host?key=k");
    // The other end is a Qt WebSocket, as the desktop and the companion are.
    QWebSocket other;
    other.setMaxAllowedIncomingMessageSize(quint64(64 * 1024 * 1024));
    QList<qsizetype> received;
    QObject::connect(&other, &QWebSocket::textMessageReceived,
                     [&](const QString &text) { received.append(text.size()); });
    other.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2")
                        .arg(relay.server.port())
                        .arg(fromHost ? base + QStringLiteral("/join") : hostPath)));
    VEL_TRY_COMPARE(relay.server.connectionCount(), 1);
    RawPeer peer(relay.server.port(), fromHost ? hostPath : base + QStringLiteral("/join"));
    QVERIFY(peer.waitUpgraded());
    // The presence frames: the host learns of the client; the client learns that there
    // was no host, then that it came.
    const qsizetype presence = fromHost ? 2 : 1;
    VEL_TRY_COMPARE(received.size(), presence);
    const QByteArray tail = head.contains(' ') ? "\" }" : "\"}";
    const qsizetype textBytes = fromHost ? messageBytes - head.size() - tail.size() : messageBytes;
    peer.frame(1, true,
               fromHost ? head + QByteArray(textBytes, 'a') + tail : QByteArray(textBytes, 'a'));
    if (delivered) {
        VEL_TRY_COMPARE(received.size(), presence + 1);
        // A client's text reaches the host inside its frame.
        QVERIFY(fromHost ? received.last() == textBytes : received.last() > textBytes);
        QVERIFY(!peer.isClosed());
    } else {
        VEL_TRY_VERIFY(peer.isClosed());
        // Only the news of its departure reaches the other end.
        VEL_TRY_COMPARE(received.size(), presence + 1);
        QVERIFY(received.last() < 100);
    }
}

void TestRelayLimits::hostTextsThatAreNoHostFramesAreClosedWithAReason()
{
    Relay relay(Relay::config());
    QWebSocket client;
    QList<QString> received;
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&](const QString &text) { received.append(text); });
    client.open(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/room/odd/join").arg(relay.server.port())));
    VEL_TRY_COMPARE(relay.server.connectionCount(), 1);
    RawPeer host(relay.server.port(), QStringLiteral("/v1/room/odd/host?key=k"));
    QVERIFY(host.waitUpgraded());
    VEL_TRY_COMPARE(received.size(), 2);
    host.frame(1, true, QByteArray(R"({"c": 1, "d": 5})"));
    VEL_TRY_VERIFY(host.isClosed());
    const std::optional<QByteArray> close = host.closePayload();
    QVERIFY(close && close->size() > 2);
    QCOMPARE(quint8(close->at(0)) << 8 | quint8(close->at(1)), 1008);
    VEL_TRY_COMPARE(received.size(), 3);
    QCOMPARE(received.last(), QStringLiteral(R"({"ev":"host","on":false})"));
}

void TestRelayLimits::unfinishedHandshakesAreCutOff()
{
    // Connections that never finish their handshake hold a descriptor each: one address
    // gets only so many at a time, and each is cut off after the time-out.
    RelayConfig config = Relay::config();
    config.maxConnectionsPerAddress = 2;
    config.handshakeTimeout = std::chrono::milliseconds(300);
    Relay relay(config);
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, relay.server.port());
        QVERIFY(silent.back()->waitForConnected(TestSupport::hangGuardMs));
    }
    VEL_TRY_COMPARE(silent[2]->state(), QAbstractSocket::UnconnectedState);
    relay.now += config.handshakeTimeout.count();
    VEL_TRY_COMPARE(silent[0]->state(), QAbstractSocket::UnconnectedState);
    VEL_TRY_COMPARE(silent[1]->state(), QAbstractSocket::UnconnectedState);
    // The address may come again, and a finished handshake is admitted.
    RawPeer peer(relay.server.port(), joinPath(1));
    QVERIFY(peer.waitUpgraded());
    VEL_TRY_COMPARE(relay.server.connectionCount(), 1);
}

void TestRelayLimits::readWatch_data()
{
    // Steps of (bytes still waiting, some taken, time), then the time asked about: overdue
    // at a limit of 100 or not.
    QTest::addColumn<WatchSteps>("steps");
    QTest::addColumn<qint64>("asked");
    QTest::addColumn<bool>("overdue");
    using Steps = WatchSteps;
    QTest::newRow("nothing waits") << Steps{{false, true, 0}} << qint64(1000) << false;
    QTest::newRow("waiting, within the limit") << Steps{{true, false, 0}} << qint64(99) << false;
    QTest::newRow("waiting, at the limit") << Steps{{true, false, 0}} << qint64(100) << true;
    QTest::newRow("more queued, none taken: the limit runs from the first")
        << Steps{{true, false, 0}, {true, false, 60}} << qint64(100) << true;
    QTest::newRow("some taken starts the limit again")
        << Steps{{true, false, 0}, {true, true, 60}} << qint64(150) << false;
    QTest::newRow("taken all, then waiting again")
        << Steps{{true, false, 0}, {false, true, 90}, {true, false, 95}} << qint64(150) << false;
}

void TestRelayLimits::readWatch()
{
    QFETCH(WatchSteps, steps);
    QFETCH(qint64, asked);
    QFETCH(bool, overdue);
    ReadWatch watch;
    for (const auto &[waiting, took, now] : steps)
        watch.update(waiting, took, now);
    QCOMPARE(watch.overdue(asked, 100), overdue);
}

void TestRelayLimits::aSlowReaderSlowsItsSendersAndLosesNothing()
{
    // Clients send far more than the system's buffers and the relay's queue hold to a host
    // that stops reading for a while: the clients are no longer read instead of the host
    // being dropped, the relay holds little, and once the host reads again every message
    // reaches it, each client's in order.
    RelayConfig config = Relay::config();
    config.queueLimitBytes = 256 * 1024;
    Relay relay(config);
    RawPeer host(relay.server.port(), QStringLiteral("/v1/room/slow/host?key=k"));
    QVERIFY(host.waitUpgraded());
    constexpr int clientCount = 3;
    constexpr int messages = 8;
    constexpr qsizetype messageBytes = 1000 * 1000;
    std::vector<std::unique_ptr<QWebSocket>> clients;
    for (int c = 0; c < clientCount; ++c) {
        clients.push_back(std::make_unique<QWebSocket>());
        clients.back()->open(relayUrl(relay, QStringLiteral("/v1/room/slow/join")));
    }
    VEL_TRY_COMPARE(relay.server.connectionCount(), clientCount + 1);
    VEL_TRY_COMPARE(host.frameCount(), clientCount); // each client's arrival
    host.stopReading();
    for (int m = 0; m < messages; ++m)
        for (const auto &client : clients) {
            QString text = QStringLiteral("%1:").arg(m);
            text.append(QString(messageBytes - text.size(), QLatin1Char('a')));
            client->sendTextMessage(text);
        }
    VEL_TRY_VERIFY(relay.server.heldBackCount() == clientCount);
    QVERIFY(!host.isClosed());
    // A queue past its limit by what one read brings at most, not a backlog without end.
    QVERIFY2(relay.server.bufferedBytes() < 8 * 1024 * 1024,
             QByteArray::number(relay.server.bufferedBytes()));
    host.startReading();
    const qsizetype expected = clientCount + clientCount * messages;
    VEL_TRY_COMPARE(host.frameCount(), expected);
    QHash<qint64, int> next;
    for (const auto &[opcode, payload] : host.frames().mid(clientCount)) {
        QCOMPARE(opcode, 1);
        const QJsonObject frame = QJsonDocument::fromJson(payload).object();
        const QString text = frame.value(QStringLiteral("d")).toString();
        QCOMPARE(text.size(), messageBytes);
        const qint64 client = frame.value(QStringLiteral("c")).toInteger();
        QCOMPARE(text.section(QLatin1Char(':'), 0, 0).toInt(), next[client]++);
    }
    QCOMPARE(next.size(), clientCount);
    QCOMPARE(relay.server.heldBackCount(), 0);
    QCOMPARE(relay.server.connectionCount(), clientCount + 1);
}

void TestRelayLimits::aPeerThatTakesNothingForItsLimitIsDropped()
{
    // A client that takes nothing of what its host sends holds the host back, but only
    // for its time limit: then it is dropped, the host is read again and hears that it
    // left.
    RelayConfig config = Relay::config();
    config.queueLimitBytes = 256 * 1024;
    config.readTimeout = std::chrono::milliseconds(30000);
    Relay relay(config);
    QWebSocket host;
    host.setMaxAllowedIncomingMessageSize(quint64(64 * 1024 * 1024));
    QStringList heard;
    QObject::connect(&host, &QWebSocket::textMessageReceived,
                     [&](const QString &text) { heard.append(text); });
    host.open(relayUrl(relay, QStringLiteral("/v1/room/stuck/host?key=k")));
    VEL_TRY_COMPARE(relay.server.connectionCount(), 1);
    RawPeer client(relay.server.port(), QStringLiteral("/v1/room/stuck/join"));
    QVERIFY(client.waitUpgraded());
    VEL_TRY_COMPARE(heard.size(), 1);
    client.stopReading();
    const QString frame =
        QStringLiteral(R"({"c":1,"d":"%1"})").arg(QString(1024 * 1024, QLatin1Char('a')));
    for (int m = 0; m < 24; ++m)
        host.sendTextMessage(frame);
    VEL_TRY_VERIFY(relay.server.heldBackCount() == 1);
    relay.now += config.readTimeout.count();
    VEL_TRY_COMPARE(heard.size(), 2);
    QCOMPARE(heard.last(), QStringLiteral(R"({"c":1,"ev":"close"})"));
    // Reading again, the client finds its connection at an end.
    client.startReading();
    VEL_TRY_VERIFY(client.isClosed());
    QCOMPARE(relay.server.heldBackCount(), 0);
    QCOMPARE(host.state(), QAbstractSocket::ConnectedState);
}

VEL_TEST_MAIN_CORE(TestRelayLimits)
#include "test_relay_limits.moc"
