/*
 * Tests how a RemoteServer gathers the terminal sources of several windows, starts once when
 * switched on, drops sources whose window is gone, routes companion requests to the window that
 * owns a session, and forwards output and closings only for the sessions companions see.
 * RecordingServer replaces the start and the forwarding hooks with a counter and a log of what
 * would reach companions. Each test drives connectRemoteServer and startRemoteServerIfSwitchedOn,
 * or the server's own source calls, and then checks that log and the list of sources.
 */
#include "remote_server/remote_server.h"

#include "fake_remote_sources.h"

#include "testsupport/test_main.h"

#include <memory>

using Remote::Server::RemoteServer;
using Remote::Server::RemoteTerminalSources;

namespace {

// Overrides the switch, the run state and the forwarding: start() only counts and marks the server
// running, and each forward appends a line such as "/b output b", "/b closed" or "sessions" to
// `forwarded`, which the tests compare in order.
class RecordingServer final : public RemoteServer
{
public:
    bool enabled = true;
    bool running = false;
    int starts = 0;

    bool isEnabled() const override { return enabled; }
    bool isRunning() const override { return running; }
    void start() override
    {
        ++starts;
        running = true;
    }

    bool companions = true;
    QStringList forwarded;

protected:
    // Companions count only while the server runs, so output before the first start, or after
    // `companions` is cleared, forwards nothing.
    bool hasCompanions() const override { return running && companions; }
    void forwardOutput(const QString &path, const QByteArray &bytes) override
    {
        forwarded.append(path + QStringLiteral(" output ") + QString::fromUtf8(bytes));
    }
    void forwardClosed(const QString &path) override
    {
        forwarded.append(path + QStringLiteral(" closed"));
    }
    void forwardSessions() override { forwarded.append(QStringLiteral("sessions")); }
};

using Terminals = FakeTerminals;

// Keeps only the paths, in order, so a comparison ignores the other fields of each session.
QStringList pathsOf(const QList<Core::RemoteTerminalInfo> &sessions)
{
    QStringList paths;
    for (const auto &info : sessions)
        paths.append(info.path);
    return paths;
}

} // namespace

class TestRemoteServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnceWhenSwitchedOn();
    void switchedOffOnlyTakesTheSource();
    void sourcesLapseWithTheirWindow();
    void everyWindowsSessionsAreServed();
    void aFolderInTwoWindowsReportsFromTheOneServed();
};

void TestRemoteServer::startsOnceWhenSwitchedOn()
{
    RecordingServer server;
    Terminals first;
    Terminals second;
    // Joining only adds the terminals; the start comes after the window's paint.
    Remote::Server::connectRemoteServer(server, &first, &first);
    QCOMPARE(server.starts, 0);
    Remote::Server::startRemoteServerIfSwitchedOn(server);
    QCOMPARE(server.starts, 1);
    // A second window adds its terminals to the running server.
    Remote::Server::connectRemoteServer(server, &second, &second);
    // A second call while running does not start again: starts stays 1, and the sources keep the
    // order in which they joined.
    Remote::Server::startRemoteServerIfSwitchedOn(server);
    QCOMPARE(server.starts, 1);
    QCOMPARE(server.terminals().sources(), QList<Core::RemoteTerminalSource *>({&first, &second}));
}

void TestRemoteServer::switchedOffOnlyTakesTheSource()
{
    RecordingServer server;
    // With the switch off the source still joins, so the terminals are there if the server is
    // switched on later, but the start is skipped.
    server.enabled = false;
    Terminals terminals;
    Remote::Server::connectRemoteServer(server, &terminals, &terminals);
    Remote::Server::startRemoteServerIfSwitchedOn(server);
    QCOMPARE(server.starts, 0);
    QCOMPARE(server.terminals().sources(), QList<Core::RemoteTerminalSource *>{&terminals});
}

void TestRemoteServer::sourcesLapseWithTheirWindow()
{
    RecordingServer server;
    Terminals kept;
    kept.add(QStringLiteral("/kept"));
    server.addSource(&kept, &kept);
    {
        Terminals closed;
        closed.add(QStringLiteral("/closed"));
        server.addSource(&closed, &closed);
        FakeFiles files;
        server.setFileSource(&files, &files);
        QCOMPARE(server.source()->remoteSessions().size(), 2);
    }
    QCOMPARE(pathsOf(server.source()->remoteSessions()), QStringList{QStringLiteral("/kept")});
    QCOMPARE(server.fileSource(), nullptr);
}

void TestRemoteServer::everyWindowsSessionsAreServed()
{
    RemoteTerminalSources all;
    Terminals first;
    Terminals second;
    first.add(QStringLiteral("/a"));
    first.add(QStringLiteral("/shared"));
    second.add(QStringLiteral("/shared"));
    second.add(QStringLiteral("/b"));
    all.add(&first, &first);
    all.add(&second, &second);
    all.add(&second, &second); // a window shown again adds nothing
    // /shared is listed once though both windows hold it, at the place of its first window:
    // first's /a and /shared, then second's /b.
    QCOMPARE(pathsOf(all.remoteSessions()),
             QStringList({QStringLiteral("/a"), QStringLiteral("/shared"), QStringLiteral("/b")}));

    // Each request reaches the window whose session it is.
    all.remoteInput(QStringLiteral("/b"), "ls\r");
    all.remoteResize(QStringLiteral("/b"), 90, 30);
    all.remoteRestoreSize(QStringLiteral("/a"));
    // A path that two windows hold goes to the source added first, so "x" lands in first.inputs
    // and not in second's.
    all.remoteInput(QStringLiteral("/shared"), "x");
    // A path that no window holds is dropped: no input list gains it, and its snapshot is empty.
    all.remoteInput(QStringLiteral("/nowhere"), "y");
    QCOMPARE(all.remoteSnapshot(QStringLiteral("/b")), second.remoteSnapshot(QStringLiteral("/b")));
    QVERIFY(all.remoteSnapshot(QStringLiteral("/nowhere")).isEmpty());
    QCOMPARE(second.inputs, (QList<QPair<QString, QByteArray>>{{QStringLiteral("/b"), "ls\r"}}));
    QCOMPARE(first.inputs, (QList<QPair<QString, QByteArray>>{{QStringLiteral("/shared"), "x"}}));
    QCOMPARE(second.resizes, QStringList{QStringLiteral("/b 90x30")});
    QCOMPARE(first.restores, QStringList{QStringLiteral("/a")});
}

void TestRemoteServer::aFolderInTwoWindowsReportsFromTheOneServed()
{
    RecordingServer server;
    Terminals first;
    Terminals second;
    // Each window joins with /shared already open, and a start call follows each join, so the
    // server starts once and serves first's /shared.
    for (Terminals *window : {&first, &second}) {
        window->add(QStringLiteral("/shared"));
        Remote::Server::connectRemoteServer(server, window, window);
        Remote::Server::startRemoteServerIfSwitchedOn(server);
    }
    second.add(QStringLiteral("/b"));
    // Only output from the window whose /shared companions see is forwarded: "one" goes out, "two"
    // from the second window's copy does not, and /b, which only the second window has, does.
    server.terminalOutput(&first, QStringLiteral("/shared"), "one");
    server.terminalOutput(&second, QStringLiteral("/shared"), "two");
    server.terminalOutput(&second, QStringLiteral("/b"), "b");
    server.companions = false;
    // With `companions` cleared hasCompanions() is false, so this output is not forwarded at all.
    server.terminalOutput(&first, QStringLiteral("/shared"), "unheard");
    QCOMPARE(server.forwarded,
             QStringList({QStringLiteral("/shared output one"), QStringLiteral("/b output b")}));

    // The second window's shell of the folder ends: the session companions see lives on.
    server.forwarded.clear();
    second.remove(QStringLiteral("/shared"));
    server.terminalClosed(&second, QStringLiteral("/shared"));
    QCOMPARE(server.forwarded, QStringList{QStringLiteral("sessions")});
    // The one companions see ends while another window still has one: it ends for them.
    second.add(QStringLiteral("/shared"));
    server.forwarded.clear();
    first.remove(QStringLiteral("/shared"));
    // first's /shared was the one served, so its end forwards "/shared closed" even though second
    // holds /shared again.
    server.terminalClosed(&first, QStringLiteral("/shared"));
    second.remove(QStringLiteral("/b"));
    server.terminalClosed(&second, QStringLiteral("/b"));
    QCOMPARE(server.forwarded,
             QStringList({QStringLiteral("/shared closed"), QStringLiteral("/b closed")}));

    // A closing window ends for companions only the sessions they saw of it.
    first.add(QStringLiteral("/a"));
    first.add(QStringLiteral("/shared"));
    second.add(QStringLiteral("/c"));
    server.forwarded.clear();
    // Only /c is reported closed: second's /shared is hidden behind first's, which stays served,
    // and second's /b was closed above.
    server.removeSource(&second);
    QCOMPARE(server.forwarded, QStringList{QStringLiteral("/c closed")});
    QCOMPARE(server.terminals().sources(), QList<Core::RemoteTerminalSource *>{&first});
}

VEL_TEST_MAIN_CORE(TestRemoteServer)
#include "test_remote_server.moc"
