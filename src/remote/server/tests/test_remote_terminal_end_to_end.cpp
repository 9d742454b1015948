/*
 * Runs a real RemoteAccessServer on loopback over two windows' stores of /bin/sh shells and
 * connects a RemoteClient to it. The test checks what the companion sees: the session list, a
 * snapshot followed by live output, typed input, resizing and the end of a session. Each window's
 * events are forwarded to the server and its source joined before the server is switched on, and
 * the fake host-name lookup is answered by hand so the server can run. The client uses the
 * server's pairing with the host set to the loopback address.
 */
#include "remote_server/remote_access_server.h"
#include "remote_server/remote_hub.h"
#include "remote_server/terminal_events.h"

#include "platform/fake_host_name.h"
#include "platform/process_table.h"
#include "platform/pseudo_terminal.h"
#include "remote_protocol/remote_client.h"
#include "terminal/remote_session_source.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QSignalSpy>

using namespace Remote::Protocol;
using namespace Remote::Server;
using namespace Qt::StringLiterals;

namespace {

// One window's terminals: real /bin/sh shells, reading no start-up files.
struct Window
{
    QString home;
    std::shared_ptr<Platform::ProcProcessTable> processes =
        std::make_shared<Platform::ProcProcessTable>();
    // ENV left empty and HOME set to the test's folder keep start-up files out, and PS1 fixes the
    // prompt to "$ ", which the checks look for; a start that returns nonzero aborts the whole
    // test.
    Terminal::TerminalSessionStore store{{
        [this](const QString &folder) {
            auto session = std::make_unique<Terminal::ShellSession>(Platform::makePseudoTerminal());
            Platform::PseudoTerminalStart start;
            start.program = u"/bin/sh"_s;
            start.argumentZero = u"sh"_s;
            start.workingDirectory = folder;
            start.environment = {u"ENV="_s, u"PS1=$ "_s, u"HOME="_s + home};
            if (session->start(start) != 0)
                qFatal("the shell did not start");
            return session;
        },
        processes,
    }};
    Terminal::RemoteSessionSource source{store};

    explicit Window(QString homeFolder) : home(std::move(homeFolder)) {}
    // Ends every shell so that none outlives the test.
    ~Window() { store.terminateAll(); }
};

// Finds the session by path in the client's latest list; it gives nothing once the session is
// gone, which the final check relies on.
std::optional<RemoteSessionMeta> sessionOf(const RemoteClient &client, const QString &path)
{
    for (const RemoteSessionMeta &meta : client.sessions()) {
        if (meta.path == path)
            return meta;
    }
    return std::nullopt;
}

} // namespace

// The real server on loopback serving the real shells of two windows, and a companion.
class TestRemoteTerminalEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aCompanionWatchesTypesAndResizesARealShell();
};

void TestRemoteTerminalEndToEnd::aCompanionWatchesTypesAndResizesARealShell()
{
    TestSupport::TempTree tree;
    const QString first = tree.path(u"first"_s);
    const QString second = tree.path(u"second"_s);
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    Window one(tree.root());
    Window two(tree.root());

    Platform::FakeHostName names;
    RemoteServerSetup setup;
    setup.folder = tree.path(u"Velmora"_s);
    setup.hostName = &names;
    setup.listenAddress = QHostAddress::LocalHost;
    setup.interfaces = [] { return QList<NetworkInterfaceRecord>{}; };
    setup.relayEndpoint = [] { return QString(); };
    RemoteAccessServer server(setup);
    VEL_TRY_VERIFY(server.isRead());
    for (Window *window : {&one, &two}) {
        forwardTerminalEvents(window->store, &window->source, server);
        connectRemoteServer(server, &window->source, &window->source);
    }
    server.setEnabled(true);
    names.answer();
    VEL_TRY_VERIFY(server.isRunning());

    // The first folder is activated in a pane, which is what marks it visible below.
    one.store.activate(QUuid::createUuid(), first);
    Terminal::ShellSession &shell = two.store.session(second);

    RemoteClient client;
    RemotePairing pairing = *server.pairing();
    // The client must reach the server where it listens, so the pairing's host is replaced by the
    // loopback address.
    pairing.host = u"127.0.0.1"_s;
    client.connectTo(pairing);
    VEL_TRY_VERIFY(client.status().state == RemoteClient::State::Connected);
    // Both windows' sessions are listed; the one shown in a pane is marked visible.
    VEL_TRY_VERIFY(sessionOf(client, first) && sessionOf(client, second));
    QVERIFY(sessionOf(client, first)->visible);
    const qint64 id = sessionOf(client, second)->id;
    // Waiting for the prompt before watching ensures the snapshot already holds "$ ".
    VEL_TRY_VERIFY(shell.liveLines().contains(u"$ "_s));

    // A snapshot first, then the live output of what the companion types.
    QByteArray snapshot;
    QByteArray output;
    client.watch(
        id, [&](const QByteArray &d) { snapshot = d; }, [&](const QByteArray &d) { output += d; });
    // The snapshot begins with a fixed escape prefix and holds the prompt, and the live callback
    // has received nothing yet.
    VEL_TRY_VERIFY(snapshot.startsWith("\x1b[0m\x1b[H\x1b[2J"));
    QVERIFY(snapshot.contains("$ "));
    QVERIFY(output.isEmpty());
    client.sendInput(id, "echo from-the-phone\r");
    VEL_TRY_VERIFY(shell.liveLines().contains(u"from-the-phone"_s));
    VEL_TRY_VERIFY(output.contains("from-the-phone\r\n"));

    // A resize reaches the shell; a hostile one is ignored; a restore gives the size back.
    client.resize(id, 100000, 100000);
    client.resize(id, 60, 20);
    VEL_TRY_COMPARE(sessionOf(client, second)->cols, 60);
    QCOMPARE(shell.emulator().columns(), 60);
    client.sendInput(id, "stty size\r");
    VEL_TRY_VERIFY(shell.liveLines().contains(u"20 60"_s));
    client.restoreSize(id);
    // Restoring gives back 80 columns and 24 rows.
    VEL_TRY_COMPARE(sessionOf(client, second)->cols, 80);
    QCOMPARE(shell.emulator().rows(), 24);

    // The session's end reaches the companion.
    QSignalSpy exited(&client, &RemoteClient::exited);
    two.store.closeSession(second);
    QVERIFY(exited.wait(TestSupport::hangGuardMs));
    // The first argument of exited is the id of the session that ended.
    QCOMPARE(exited.first().first().value<qint64>(), id);
    VEL_TRY_VERIFY(!sessionOf(client, second));
    client.disconnectFromMac();
}

VEL_TEST_MAIN_CORE(TestRemoteTerminalEndToEnd)
#include "test_remote_terminal_end_to_end.moc"
