#include "remote_server/remote_server.h"

#include "testsupport/test_main.h"

using Remote::Server::RemoteServer;

namespace {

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
};

class Terminals final : public QObject, public Core::RemoteTerminalSource
{
public:
    QList<Core::RemoteTerminalInfo> remoteSessions() const override { return {}; }
    QByteArray remoteSnapshot(const QString &) const override { return {}; }
    void remoteInput(const QString &, const QByteArray &) override {}
    void remoteResize(const QString &, qint64, qint64) override {}
    void remoteRestoreSize(const QString &) override {}
};

} // namespace

class TestRemoteServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnceWhenSwitchedOn();
    void switchedOffOnlyTakesTheSource();
    void sourcesLapseWithTheirWindow();
    void placeholderNeverRuns();
};

void TestRemoteServer::startsOnceWhenSwitchedOn()
{
    RecordingServer server;
    Terminals first;
    Terminals second;
    Remote::Server::connectRemoteServer(server, &first, &first);
    QCOMPARE(server.starts, 1);
    // A second window re-targets the running server.
    Remote::Server::connectRemoteServer(server, &second, &second);
    QCOMPARE(server.starts, 1);
    QCOMPARE(server.source(), &second);
}

void TestRemoteServer::switchedOffOnlyTakesTheSource()
{
    RecordingServer server;
    server.enabled = false;
    Terminals terminals;
    Remote::Server::connectRemoteServer(server, &terminals, &terminals);
    QCOMPARE(server.starts, 0);
    QCOMPARE(server.source(), &terminals);
}

void TestRemoteServer::sourcesLapseWithTheirWindow()
{
    RecordingServer server;
    {
        Terminals terminals;
        server.setSource(&terminals, &terminals);
        QVERIFY(server.source());
    }
    QCOMPARE(server.source(), nullptr);
    QCOMPARE(server.fileSource(), nullptr);
}

void TestRemoteServer::placeholderNeverRuns()
{
    Remote::Server::IdleRemoteServer server;
    Terminals terminals;
    Remote::Server::connectRemoteServer(server, &terminals, &terminals);
    QVERIFY(!server.isRunning());
    QCOMPARE(server.source(), &terminals);
}

VEL_TEST_MAIN_CORE(TestRemoteServer)
#include "test_remote_server.moc"
