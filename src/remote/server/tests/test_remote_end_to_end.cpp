/*
 * Runs a real RemoteAccessServer on loopback against fake terminal and file sources, and drives it
 * with a RemoteClient twice: once through a direct pairing and once through a relay process that
 * is started for the whole test case. The fixture builds the server, adds the sources, enables it
 * and answers the fake host name. It then waits for the server to run. Each test connects the
 * client with a pairing adjusted for its transport and hands off to exercise(), which walks
 * through watching, input, paste, resize, files and session exit in that order. initTestCase reads
 * the relay's address from its first output line and shares it through m_relayBase.
 */
#include "remote_server/remote_access_server.h"
#include "remote_server/remote_hub.h"

#include "platform/fake_host_name.h"
#include "remote_protocol/remote_client.h"

#include "fake_remote_sources.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace Remote::Protocol;
using namespace Remote::Server;

namespace {

// Searches the client's current session list for id; exercise uses it to confirm that a closed
// session has dropped out of that list.
bool hasSession(const RemoteClient &client, qint64 id)
{
    const auto sessions = client.sessions();
    return std::any_of(sessions.begin(), sessions.end(),
                       [id](const RemoteSessionMeta &s) { return s.id == id; });
}

// The real server on loopback with fake terminals and files, and a companion.
struct EndToEndFixture
{
    TestSupport::TempTree tree;
    Platform::FakeHostName names;
    FakeTerminals terminals;
    FakeFiles files;
    std::unique_ptr<RemoteAccessServer> server;
    RemoteClient client;

    // The relay argument is captured by value and returned by setup.relayEndpoint whenever the
    // server asks; the direct test passes none and the relay test passes the address read from the
    // relay process.
    explicit EndToEndFixture(const QString &relay = {})
    {
        // Two terminals mean exercise waits for two sessions; it watches id 1, whose snapshot
        // names /home/me/a.
        terminals.add(QStringLiteral("/home/me/a"));
        terminals.add(QStringLiteral("/home/me/b"));
        files.sections = {RemoteShelfSection{
            QStringLiteral("places"),
            QStringLiteral("Places"),
            {RemoteShelfItem{QStringLiteral("/home/me"), QStringLiteral("me"), true, {}}}}};
        files.folders[QStringLiteral("/home/me")] = {
            RemoteEntry{QStringLiteral("a.txt"), QStringLiteral("/home/me/a.txt"), false, 3, 0}};
        RemoteServerSetup setup;
        setup.folder = tree.path(QStringLiteral("Velmora"));
        setup.hostName = &names;
        setup.listenAddress = QHostAddress::LocalHost;
        // No interfaces are reported, so each test sets or clears the pairing's host itself.
        setup.interfaces = [] { return QList<NetworkInterfaceRecord>{}; };
        setup.relayEndpoint = [relay] { return relay; };
        server = std::make_unique<RemoteAccessServer>(setup);
        // The sources are added only once isRead holds.
        VEL_TRY_VERIFY(server->isRead());
        server->addSource(&terminals, &terminals);
        server->setFileSource(&files, &files);
        server->setEnabled(true);
        // The fake host name is answered only after the server is enabled, and isRunning is
        // awaited after that.
        names.answer();
        VEL_TRY_VERIFY(server->isRunning());
    }
};

} // namespace

class TestRemoteEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void overTheLocalNetwork();
    void throughTheRelay();

private:
    void exercise(EndToEndFixture &f, bool direct);

    QProcess m_relay;
    QString m_relayBase;
};

void TestRemoteEndToEnd::initTestCase()
{
    m_relay.setProgram(QStringLiteral(VELMORA_RELAY_EXECUTABLE));
    m_relay.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
    m_relay.start();
    QVERIFY(m_relay.waitForStarted(TestSupport::hangGuardMs));
    VEL_TRY_VERIFY(m_relay.canReadLine());
    const auto match =
        QRegularExpression(QStringLiteral("listening on (ws://127\\.0\\.0\\.1:\\d+)$"))
            .match(QString::fromUtf8(m_relay.readLine()).trimmed());
    QVERIFY(match.hasMatch());
    m_relayBase = match.captured(1);
}

void TestRemoteEndToEnd::cleanupTestCase()
{
    // Both the stop and the wait are bounded by hangGuardMs, so a stuck relay cannot hold up the
    // run.
    m_relay.terminate();
    m_relay.waitForFinished(TestSupport::hangGuardMs);
}

// Everything a companion does, the same over either transport.
void TestRemoteEndToEnd::exercise(EndToEndFixture &f, bool direct)
{
    RemoteClient &client = f.client;
    // Waits for both the connection and the two sessions before checking the transport, which is
    // direct for the loopback pairing and not direct through the relay.
    VEL_TRY_VERIFY(client.status().state == RemoteClient::State::Connected &&
                   client.sessions().size() == 2);
    QCOMPARE(client.status().direct, direct);
    QCOMPARE(client.macName(), QStringLiteral("desk"));

    // Subscribing gives a snapshot, then live output.
    QList<QByteArray> screen;
    // The first callback receives the snapshot and the second receives live output; their prefixes
    // let screen record which one arrived and in what order.
    client.watch(
        1, [&](const QByteArray &d) { screen.append("snapshot:" + d); },
        [&](const QByteArray &d) { screen.append("output:" + d); });
    VEL_TRY_COMPARE(screen.size(), 1);
    QVERIFY(screen[0].startsWith("snapshot:screen of /home/me/a"));
    f.server->hub()->output(QStringLiteral("/home/me/a"), "live");
    VEL_TRY_COMPARE(screen.size(), 2);
    QCOMPARE(screen[1], QByteArray("output:live"));

    // Input reaches the session; a replayed box does not.
    const QString recorded = client.send(RemoteOutbound::Input{1, "once\r"});
    client.sendText(recorded);
    client.sendInput(1, "after\r");
    VEL_TRY_COMPARE(f.terminals.inputs.size(), 2);
    QCOMPARE(f.terminals.inputs[0].second, QByteArray("once\r"));
    QCOMPARE(f.terminals.inputs[1].second, QByteArray("after\r"));
    // A paste far larger than one message may be arrives whole, and the connection stays.
    QByteArray paste;
    // Builds at least 3 MiB of multibyte UTF-8 lines. The server may hand this on as several
    // inputs, so pasted() joins every input after the first two.
    while (paste.size() < 3 * 1024 * 1024)
        paste += QStringLiteral("貼り付けた日本語の行 %1\n").arg(paste.size()).toUtf8();
    client.sendInput(1, paste);
    const auto pasted = [&] {
        QByteArray joined;
        for (qsizetype i = 2; i < f.terminals.inputs.size(); ++i)
            joined += f.terminals.inputs[i].second;
        return joined;
    };
    // Waits until enough bytes have arrived, then compares them byte for byte.
    VEL_TRY_VERIFY(pasted().size() >= paste.size());
    QCOMPARE(pasted(), paste);
    QCOMPARE(client.status().state, RemoteClient::State::Connected);

    // Resize and restore: the new size comes back in the list, with a fresh snapshot.
    client.resize(1, 100, 30);
    VEL_TRY_VERIFY(!client.sessions().isEmpty() && client.sessions()[0].cols == 100);
    // A resize brings a third entry, a fresh snapshot, into screen.
    VEL_TRY_COMPARE(screen.size(), 3);
    client.restoreSize(1);
    VEL_TRY_COMPARE(f.terminals.restores, QStringList{QStringLiteral("/home/me/a")});

    // Places, a listing and a text preview arrive.
    client.requestShelf();
    client.requestListing(QStringLiteral("/home/me"));
    client.requestPreview(QStringLiteral("/home/me/a.txt"));
    VEL_TRY_COMPARE(client.shelf(), f.files.sections);
    VEL_TRY_COMPARE(client.listings().value(QStringLiteral("/home/me")).size(), 1);
    // FakeFiles holds previews until answerPreviews, so the test first waits for the request to be
    // pending.
    VEL_TRY_COMPARE(f.files.pendingPreviews.size(), 1);
    f.files.answerPreviews();
    const RemotePreview expected{RemotePreview::Text{QStringLiteral("text"), false}};
    VEL_TRY_COMPARE(client.previews().value(QStringLiteral("/home/me/a.txt")), expected);

    // A session's end reaches the companion.
    QSignalSpy exited(&client, &RemoteClient::exited);
    // The fake drops the terminal before the hub is told, and the companion then receives exited
    // with id 1.
    f.terminals.remove(QStringLiteral("/home/me/a"));
    f.server->hub()->sessionClosed(QStringLiteral("/home/me/a"));
    QVERIFY(exited.wait(TestSupport::hangGuardMs));
    QCOMPARE(exited.first().first().value<qint64>(), 1);
    VEL_TRY_VERIFY(!hasSession(client, 1));
}

void TestRemoteEndToEnd::overTheLocalNetwork()
{
    EndToEndFixture f;
    QVERIFY(f.server->isRunning());
    // The pairing is a copy; its host is replaced with loopback while its port is kept and must be
    // nonzero.
    RemotePairing pairing = *f.server->pairing();
    QVERIFY(pairing.port != 0);
    pairing.host = QStringLiteral("127.0.0.1");
    f.client.connectTo(pairing);
    exercise(f, true);
    // One client is counted while connected, and the count falls back to zero after the
    // disconnect.
    QCOMPARE(f.server->clientCount(), 1);
    f.client.disconnectFromMac();
    VEL_TRY_COMPARE(f.server->clientCount(), 0);
}

void TestRemoteEndToEnd::throughTheRelay()
{
    EndToEndFixture f(m_relayBase);
    VEL_TRY_VERIFY(f.server->isRelayOnline());
    RemotePairing pairing = *f.server->pairing();
    // Clearing host and port leaves the relay as the client's only route.
    pairing.host.clear();
    pairing.port = 0;
    QCOMPARE(pairing.relay, m_relayBase);
    f.client.connectTo(pairing);
    exercise(f, false);
    QCOMPARE(f.server->clientCount(), 1);
    f.client.disconnectFromMac();
    VEL_TRY_COMPARE(f.server->clientCount(), 0);
}

VEL_TEST_MAIN_CORE(TestRemoteEndToEnd)
#include "test_remote_end_to_end.moc"
