#include "relay_server.h"

#include "testsupport/test_main.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>
#include <optional>

using namespace Remote::Relay;

namespace {

// A peer that speaks WebSocket by hand, so that it can leave a message unfinished.
struct RawPeer
{
    QTcpSocket socket;
    bool upgraded = false;
    QByteArray received; // what came after the handshake

    RawPeer(quint16 port, const QString &path)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            if (upgraded)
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
    // The payload of the close frame among the relay's frames (unmasked), or none.
    std::optional<QByteArray> closePayload() const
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
            if (opcode == 8)
                return received.mid(at + header, length);
            at += header + length;
        }
        return std::nullopt;
    }
};

struct Relay
{
    RelayServer server;
    explicit Relay(RelayConfig config) : server(config) { QVERIFY(bool(server.listen())); }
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
    VEL_TRY_COMPARE(silent[0]->state(), QAbstractSocket::UnconnectedState);
    VEL_TRY_COMPARE(silent[1]->state(), QAbstractSocket::UnconnectedState);
    // The address may come again, and a finished handshake is admitted.
    RawPeer peer(relay.server.port(), joinPath(1));
    QVERIFY(peer.waitUpgraded());
    VEL_TRY_COMPARE(relay.server.connectionCount(), 1);
}

VEL_TEST_MAIN_CORE(TestRelayLimits)
#include "test_relay_limits.moc"
