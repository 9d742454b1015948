/*
 * End-to-end tests that run the relay executable as a child process on a free port and drive it
 * with real WebSocket clients. One relay, started in initTestCase with limits of two clients per
 * room and 4096 bytes per client message, serves the presence and routing test and the refusal
 * test. Its stderr collects in m_log so the refusal test can check the log lines. The
 * large-message test starts its own relay with default limits. Each Peer records every text it
 * receives, and the tests compare these lists with the frames they expect.
 */
#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_relay.h"
#include "remote_protocol/remote_sealer.h"

#include "testsupport/test_main.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWebSocket>

#include <memory>

using namespace Remote::Protocol;

namespace {

// One WebSocket peer of the relay with everything it received.
struct Peer
{
    // Both lambdas below capture this, so a Peer must stay where it was built; unique_ptr already
    // makes it non-copyable.
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    QStringList received;
    bool closed = false;

    explicit Peer(const QUrl &url)
    {
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                         [this](const QString &text) { received.append(text); });
        QObject::connect(socket.get(), &QWebSocket::disconnected, [this] { closed = true; });
        // open works asynchronously; received and closed change only while the event loop runs.
        socket->open(url);
    }
    // Gives the oldest text, or an empty string when none is left.
    QString take() { return received.isEmpty() ? QString() : received.takeFirst(); }
};

// Starts velmora-relay on a free port; gives the base address it announced.
QString startRelay(QProcess &relay, const QStringList &arguments)
{
    relay.setProgram(QStringLiteral(VELMORA_RELAY_EXECUTABLE));
    // Port 0 lets the system pick a free port; the relay's first output line says which one it
    // got.
    relay.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    // The relay tells what it refuses only when its logging is turned on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("com.tessaline.app.relay.info=true"));
    relay.setProcessEnvironment(environment);
    relay.start();
    // An empty result means the process did not start or printed no line in time, and callers
    // treat it as a failure.
    if (!relay.waitForStarted(TestSupport::hangGuardMs) ||
        !TestSupport::waitFor([&] { return relay.canReadLine(); }))
        return {};
    const QString line = QString::fromUtf8(relay.readLine()).trimmed();
    // Only a loopback ws address matches; any other first line gives an empty capture.
    const auto match =
        QRegularExpression(
            QStringLiteral("^velmora-relay listening on (ws://127\\.0\\.0\\.1:\\d+)$"))
            .match(line);
    return match.captured(1);
}

// A text of the size whose characters say where they stand, with some of two and three
// bytes in UTF-8, so that a byte lost, doubled or moved shows.
QString patterned(qsizetype size, int seed)
{
    QString text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        // With seed 0, i = 0 gives n = 0, which 97 divides, so the first character is U+3042,
        // three bytes in UTF-8; i = 1 gives n = 31, so 'a' + 5 = 'f'.
        const qsizetype n = i * 31 + seed;
        text[i] = n % 97 == 0   ? QChar(u'\u3042')
                  : n % 89 == 0 ? QChar(u'\u00e9')
                                : QChar(char16_t(u'a' + n % 26));
    }
    return text;
}

} // namespace

class TestRelayEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void hostAndTwoClients();
    void refusals();
    void largeMessagesPassIntactAndInOrder();

private:
    QProcess m_relay;
    QString m_base;
    QString m_log;
};

void TestRelayEndToEnd::initTestCase()
{
    connect(&m_relay, &QProcess::readyReadStandardError, this,
            [this] { m_log += QString::fromUtf8(m_relay.readAllStandardError()); });
    // refusals relies on these limits: a third client finds the room full, and 8192 characters
    // exceed 4096 bytes.
    m_base = startRelay(m_relay, {QStringLiteral("--max-clients-per-room"), QStringLiteral("2"),
                                  QStringLiteral("--max-client-message"), QStringLiteral("4096")});
    QVERIFY(!m_base.isEmpty());
}

void TestRelayEndToEnd::cleanupTestCase()
{
    m_relay.terminate();
    m_relay.waitForFinished(TestSupport::hangGuardMs);
}

void TestRelayEndToEnd::hostAndTwoClients()
{
    const QString room = RemoteSealer::makeRoom();
    const QString key = RemoteSealer::makeToken();
    const QString on = RemoteRelay::hostPresenceFrame(true);

    // A client that joins before the host is told that the host is absent.
    Peer first(*RemoteRelay::joinURL(m_base, room));
    VEL_TRY_COMPARE(first.received, QStringList{RemoteRelay::hostPresenceFrame(false)});
    first.received.clear();

    Peer host(*RemoteRelay::hostURL(m_base, room, key));
    // Clients are numbered in the order they join, first 1, then 2, and the host hears of the
    // client already waiting.
    VEL_TRY_COMPARE(host.received, QStringList{RemoteRelay::clientPresenceFrame(1, true)});
    VEL_TRY_COMPARE(first.received, QStringList{on});
    host.received.clear();
    first.received.clear();

    Peer second(*RemoteRelay::joinURL(m_base, room));
    VEL_TRY_COMPARE(second.received, QStringList{on});
    VEL_TRY_COMPARE(host.received, QStringList{RemoteRelay::clientPresenceFrame(2, true)});
    host.received.clear();
    second.received.clear();

    // Sealed texts pass unchanged in both directions, each to the right peer.
    const RemoteSealer sealer(QStringLiteral("pairing-token"));
    const QString fromFirst = sealer.seal(QStringLiteral("{\"type\":\"ping\"}"));
    // The sealed text arrives at the host unchanged, wrapped by hostFrame with the sender's
    // number.
    first.socket->sendTextMessage(fromFirst);
    second.socket->sendTextMessage(QStringLiteral("from-second"));
    // The two sends race each other, so only the count and membership are checked, not the order.
    VEL_TRY_COMPARE(host.received.size(), 2);
    QVERIFY(host.received.contains(RemoteRelay::hostFrame(1, fromFirst)));
    QVERIFY(host.received.contains(RemoteRelay::hostFrame(2, QStringLiteral("from-second"))));
    const auto event = RemoteRelay::HostEvent::fromText(host.received.first());
    QVERIFY(event);
    host.received.clear();

    // The host names a client by its number, and that client gets only the inner text.
    host.socket->sendTextMessage(RemoteRelay::hostFrame(2, QStringLiteral("to-second")));
    host.socket->sendTextMessage(RemoteRelay::hostFrame(1, QStringLiteral("to-first")));
    VEL_TRY_COMPARE(second.received, QStringList{QStringLiteral("to-second")});
    VEL_TRY_COMPARE(first.received, QStringList{QStringLiteral("to-first")});

    // Departures: the host hears of the client; the clients hear of the host.
    first.socket->close();
    VEL_TRY_COMPARE(host.received, QStringList{RemoteRelay::clientPresenceFrame(1, false)});
    host.socket->close();
    // second still holds "to-second", so its two texts are that and the host's departure.
    VEL_TRY_COMPARE(second.received.size(), 2);
    QCOMPARE(second.received.last(), RemoteRelay::hostPresenceFrame(false));
}

void TestRelayEndToEnd::refusals()
{
    const QString room = RemoteSealer::makeRoom();
    const QString key = RemoteSealer::makeToken();
    Peer host(*RemoteRelay::hostURL(m_base, room, key));
    VEL_TRY_VERIFY(host.socket->state() == QAbstractSocket::ConnectedState);

    // A second host with a different key for a room that already has a host is closed with the
    // policy-violation code.
    Peer intruder(*RemoteRelay::hostURL(m_base, room, RemoteSealer::makeToken()));
    VEL_TRY_VERIFY(intruder.closed);
    QCOMPARE(intruder.socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

    Peer nowhere(QUrl(m_base + QStringLiteral("/elsewhere")));
    VEL_TRY_VERIFY(nowhere.closed);

    Peer a(*RemoteRelay::joinURL(m_base, room));
    Peer b(*RemoteRelay::joinURL(m_base, room));
    VEL_TRY_COMPARE(host.received.size(), 2);
    // A third client goes over the limit of two set in initTestCase.
    Peer full(*RemoteRelay::joinURL(m_base, room));
    VEL_TRY_VERIFY(full.closed);

    // A message above the client limit ends that client's connection, and the host is
    // told it left.
    a.socket->sendTextMessage(QString(8192, QLatin1Char('x')));
    // a is client 1, so the host's third text is that client's departure.
    VEL_TRY_VERIFY(a.closed);
    VEL_TRY_COMPARE(host.received.size(), 3);
    QCOMPARE(host.received.last(), RemoteRelay::clientPresenceFrame(1, false));

    // Every refusal left one clear line in the log, and no key was written there.
    VEL_TRY_VERIFY(m_log.count(QStringLiteral("refused")) >= 3);
    const QString log = m_log;
    QVERIFY2(log.contains(QStringLiteral("wrong host key")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("the address names no room")));
    QVERIFY(log.contains(QStringLiteral("maximum of 2 clients")));
    // Neither the key nor the room may appear, so the log gives reasons without them.
    QVERIFY(!log.contains(key));
    QVERIFY(!log.contains(room));
}

void TestRelayEndToEnd::largeMessagesPassIntactAndInOrder()
{
    // The relay's default limits: clients send up to 1 MiB, in frames of 64 KiB as the
    // companion does; the host's listings and previews are larger.
    QProcess relay;
    const QString base = startRelay(relay, {});
    QVERIFY(!base.isEmpty());
    const QString room = RemoteSealer::makeRoom();
    Peer host(*RemoteRelay::hostURL(base, room, RemoteSealer::makeToken()));
    Peer client(*RemoteRelay::joinURL(base, room));
    VEL_TRY_COMPARE(client.received, QStringList{RemoteRelay::hostPresenceFrame(true)});
    VEL_TRY_COMPARE(host.received, QStringList{RemoteRelay::clientPresenceFrame(1, true)});
    host.received.clear();
    client.received.clear();
    // With frames of 64 KiB, larger messages arrive as several frames that the relay must forward
    // in order.
    client.socket->setOutgoingFrameSize(quint64(RemoteLimits::relayFrameBytes));
    host.socket->setOutgoingFrameSize(quint64(RemoteLimits::relayFrameBytes));

    QStringList sent;
    // The sizes sit around the frame size: exactly 64 KiB, one byte more, a small one and 1000
    // KiB. Each message is half patterned text and half 'x', and the seed is the message's index
    // so no two messages match.
    for (const qsizetype size : {64 * 1024, 1000 * 1024, 16, 64 * 1024 + 1}) {
        sent.append(patterned(size / 2, int(sent.size())) +
                    QString(size - size / 2, QLatin1Char('x')));
        client.socket->sendTextMessage(sent.last());
    }
    VEL_TRY_COMPARE(host.received.size(), sent.size());
    // Delivery order is checked by index: the i-th payload the host gets must equal the i-th one
    // sent.
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const auto event = RemoteRelay::HostEvent::fromText(host.received[i]);
        QVERIFY(event && event->kind == RemoteRelay::HostEvent::Kind::Payload);
        QVERIFY2(event->sealed == sent[i], qPrintable(QStringLiteral("message %1").arg(i)));
    }

    // 3 Mi characters go beyond the client limit, which shows the host may send larger texts. The
    // short message after it must arrive second.
    const QString listing = patterned(3 * 1024 * 1024, 7);
    host.socket->sendTextMessage(RemoteRelay::hostFrame(1, listing));
    host.socket->sendTextMessage(RemoteRelay::hostFrame(1, sent.first()));
    VEL_TRY_COMPARE(client.received.size(), 2);
    QVERIFY(client.received.first() == listing);
    QVERIFY(client.received.last() == sent.first());
    // This relay belongs to this test alone, so it is stopped here rather than in cleanupTestCase.
    relay.terminate();
    relay.waitForFinished(TestSupport::hangGuardMs);
}

VEL_TEST_MAIN_CORE(TestRelayEndToEnd)
#include "test_relay_end_to_end.moc"
