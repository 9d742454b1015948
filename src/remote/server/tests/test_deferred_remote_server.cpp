#include "remote_server/deferred_remote_server.h"
#include "remote_server/remote_access_server.h"
#include "remote_server/remote_hub.h"
#include "remote_server/ui/remote_settings_tab.h"

#include "platform/fake_host_name.h"

#include "fake_remote_sources.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <future>

using namespace Remote::Server;

namespace {

// Where the servers the parts below make keep their identity, how often they were asked
// for, and how they read remote.json (none: as the module's do); the parts are plain
// functions, as the module's are.
QString g_folder;
std::atomic<int> g_loads = 0;
// The module is a file on a disk that may not answer: it is never read on the main thread.
std::atomic<bool> g_loadedOnTheMainThread = false;
std::function<StoredRemoteIdentity(const QString &folder)> g_readStored;

// remote.json on a disk that does not answer until the test lets it: a read off the main
// thread waits for release(); one on the main thread is noted and answers at once, so
// that the test fails rather than hangs. Threads still waiting when it goes are let go.
struct HeldRead
{
    std::promise<void> released;
    std::shared_future<void> release_ = released.get_future().share();
    std::atomic<int> reads = 0;
    std::atomic<bool> readOnTheMainThread = false;

    static std::function<StoredRemoteIdentity(const QString &)>
    reader(const std::shared_ptr<HeldRead> &held)
    {
        return [held](const QString &folder) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                held->readOnTheMainThread = true;
            else
                held->release_.wait();
            ++held->reads;
            return StoredRemoteIdentity::read(folder);
        };
    }
    void release() { released.set_value(); }
};

RemoteServer *makeServer(RemoteServer &front, Platform::HostName &hostName,
                         std::optional<StoredRemoteIdentity> stored)
{
    RemoteServerSetup setup;
    setup.stored = std::move(stored);
    setup.folder = g_folder;
    setup.hostName = &hostName;
    setup.front = &front;
    setup.listenAddress = QHostAddress::LocalHost;
    setup.interfaces = [] { return QList<NetworkInterfaceRecord>{}; };
    setup.relayEndpoint = [] { return QString(); };
    if (g_readStored)
        setup.readStored = g_readStored;
    return new RemoteAccessServer(std::move(setup));
}

QWidget *makeSettingsTab(RemoteServer &server, const QString &appName, QWidget *parent)
{
    auto *page = new Ui::RemoteSettingsTab(static_cast<RemoteAccessServer &>(server), appName,
                                           parent, [](QWidget *) { return false; });
    page->setObjectName(QStringLiteral("module page"));
    return page;
}

constexpr RemoteAccessParts parts{makeServer, makeSettingsTab};

struct DeferredFixture
{
    TestSupport::TempTree tree;
    Platform::FakeHostName *names = nullptr;

    DeferredFixture()
    {
        g_folder = tree.path(QStringLiteral("data/Velmora"));
        g_loads = 0;
        g_loadedOnTheMainThread = false;
        g_readStored = nullptr;
    }
    ~DeferredFixture() { g_readStored = nullptr; }
    void storeSwitch(bool on)
    {
        RemoteIdentity identity = RemoteIdentity::generate();
        identity.enabled = on;
        QVERIFY(identity.save(g_folder));
    }
    // As the application makes it: with remote.json as the start read it, or, when the
    // start gave up on its disk, without it.
    enum class StartRead
    {
        Answered,
        GaveUp
    };
    std::unique_ptr<DeferredRemoteServer> make(bool moduleThere = true,
                                               StartRead startRead = StartRead::Answered)
    {
        std::optional<StoredRemoteIdentity> stored;
        if (startRead == StartRead::Answered)
            stored = StoredRemoteIdentity::read(g_folder);
        auto server = std::make_unique<DeferredRemoteServer>(
            stored && stored->switchedOn(),
            [moduleThere]() -> const RemoteAccessParts * {
                ++g_loads;
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    g_loadedOnTheMainThread = true;
                return moduleThere ? &parts : nullptr;
            },
            [this] {
                auto made = std::make_unique<Platform::FakeHostName>();
                names = made.get();
                return made;
            });
        if (stored)
            (void)server->takeStored(std::move(*stored));
        return server;
    }
};

QStringList pathsOf(const QList<Remote::Protocol::RemoteSessionMeta> &sessions)
{
    QStringList paths;
    for (const auto &session : sessions)
        paths.append(session.path);
    return paths;
}

} // namespace

class TestDeferredRemoteServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchIsReadWithoutTheModule_data();
    void switchIsReadWithoutTheModule();
    void switchedOnLoadsOnlyWhenStartedAndServesTheWindows();
    void switchedOffLoadsNothingUntilTheSettingsPage();
    void withoutTheModuleStaysStopped();
    void theServerTakesTheIdentityTheStartRead();
    void withoutTheStartsReadTheFileIsReadOffTheMainThread();
};

void TestDeferredRemoteServer::switchIsReadWithoutTheModule_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("on") << QByteArray("on") << true;
    QTest::newRow("off") << QByteArray("off") << false;
    QTest::newRow("not JSON") << QByteArray("{\"enabled\": true") << false;
    QTest::newRow("switch without secrets") << QByteArray("{\"enabled\": true}") << false;
}

void TestDeferredRemoteServer::switchIsReadWithoutTheModule()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, enabled);
    DeferredFixture f;
    if (stored == "on" || stored == "off") {
        f.storeSwitch(stored == "on");
    } else if (!stored.isEmpty()) {
        QVERIFY(QDir().mkpath(g_folder));
        QFile file(g_folder + QStringLiteral("/remote.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    const auto server = f.make();
    QCOMPARE(server->isEnabled(), enabled);
    QVERIFY(!server->isRunning());
    QCOMPARE(g_loads.load(), 0);
}

void TestDeferredRemoteServer::switchedOnLoadsOnlyWhenStartedAndServesTheWindows()
{
    DeferredFixture f;
    f.storeSwitch(true);
    const auto server = f.make();
    QSignalSpy running(server.get(), &RemoteServer::runningChanged);
    FakeTerminals first;
    first.add(QStringLiteral("/a"));
    FakeTerminals second;
    second.add(QStringLiteral("/b"));
    // The windows join as they are shown: nothing loads until one asks for the start.
    connectRemoteServer(*server, &first, &first);
    connectRemoteServer(*server, &second, &second);
    QCoreApplication::processEvents();
    QCOMPARE(g_loads.load(), 0);
    startRemoteServerIfSwitchedOn(*server);
    startRemoteServerIfSwitchedOn(*server);
    VEL_TRY_VERIFY(f.names && f.names->pendingCount() == 1);
    QVERIFY(!g_loadedOnTheMainThread);
    f.names->answer();
    VEL_TRY_VERIFY(server->isRunning());
    QCOMPARE(running.size(), 1);
    QCOMPARE(g_loads.load(), 1);

    // The real server serves the terminals the windows gave the stand-in.
    auto *real = qobject_cast<RemoteAccessServer *>(server->server());
    QVERIFY(real && real->hub());
    QCOMPARE(pathsOf(real->hub()->sessionList()),
             QStringList({QStringLiteral("/a"), QStringLiteral("/b")}));
    // Switched off in its settings: the stand-in says so too.
    real->setEnabled(false);
    QVERIFY(!server->isEnabled());
    QVERIFY(!server->isRunning());
    QCOMPARE(running.size(), 2);
}

void TestDeferredRemoteServer::switchedOffLoadsNothingUntilTheSettingsPage()
{
    DeferredFixture f;
    f.storeSwitch(false);
    const auto server = f.make();
    FakeTerminals terminals;
    connectRemoteServer(*server, &terminals, &terminals);
    startRemoteServerIfSwitchedOn(*server);
    server->terminalOutput(&terminals, QStringLiteral("/a"), "x");
    QCoreApplication::processEvents();
    QCOMPARE(g_loads.load(), 0);

    // The page says it is loading until the module is in, then holds the module's page.
    QWidget window;
    QWidget *page = server->makeSettingsTab(QStringLiteral("Velmora"), &window);
    QVERIFY(page->findChild<QLabel *>(QStringLiteral("remoteLoading")));
    VEL_TRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("module page")));
    QVERIFY(!page->findChild<QLabel *>(QStringLiteral("remoteLoading")));
    QCOMPARE(g_loads.load(), 1);
    QVERIFY(!g_loadedOnTheMainThread);
    QVERIFY(server->server());
    QVERIFY(!server->isRunning());
    // Later pages are the module's at once.
    QCOMPARE(server->makeSettingsTab(QStringLiteral("Velmora"), &window)->objectName(),
             QStringLiteral("module page"));
}

void TestDeferredRemoteServer::withoutTheModuleStaysStopped()
{
    DeferredFixture f;
    f.storeSwitch(true);
    const auto server = f.make(false);
    FakeTerminals terminals;
    connectRemoteServer(*server, &terminals, &terminals);
    QWidget window;
    QWidget *page = server->makeSettingsTab(QStringLiteral("Velmora"), &window);
    startRemoteServerIfSwitchedOn(*server);
    // The settings page says why it is empty, and the load is not tried again.
    VEL_TRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("remoteUnavailable")));
    auto *reason = page->findChild<QLabel *>(QStringLiteral("remoteUnavailable"));
    QCOMPARE(g_loads.load(), 1);
    QVERIFY(!server->isRunning());
    QVERIFY(server->isEnabled());
    QVERIFY(server->makeSettingsTab(QStringLiteral("Velmora"), &window)
                ->findChild<QLabel *>(QStringLiteral("remoteUnavailable")));
    QVERIFY(reason->text().contains(QStringLiteral("Velmora")));
    server->start();
    QCoreApplication::processEvents();
    QCOMPARE(g_loads.load(), 1);
}

// The real server is made with remote.json as the start read it, off the main thread,
// and does not read the file again as it is made (on the main thread, where a disk that
// stopped answering would hold the window).
void TestDeferredRemoteServer::theServerTakesTheIdentityTheStartRead()
{
    DeferredFixture f;
    f.storeSwitch(false);
    const auto server = f.make();
    const std::optional<RemoteIdentity> read = RemoteIdentity::load(g_folder);
    QVERIFY(read);
    // What the file holds by the time the module loads is not what the server takes.
    QVERIFY(QFile::remove(g_folder + QStringLiteral("/remote.json")));
    RemoteServer *made = nullptr;
    server->whenLoaded([&](RemoteServer *real) { made = real; });
    VEL_TRY_VERIFY(made);
    auto *real = qobject_cast<RemoteAccessServer *>(made);
    QVERIFY(real);
    QCOMPARE(real->identity(), *read);
}

// The start gave up on the disk of remote.json: the server, made after the first paint or
// for its settings page, has the file read off the main thread, and until it answers
// neither serves nor writes a new identity over the user's pairing.
void TestDeferredRemoteServer::withoutTheStartsReadTheFileIsReadOffTheMainThread()
{
    DeferredFixture f;
    f.storeSwitch(true);
    const std::optional<RemoteIdentity> stored = RemoteIdentity::load(g_folder);
    QVERIFY(stored);
    const QByteArray before = f.tree.read(QStringLiteral("data/Velmora/remote.json"));
    auto held = std::make_shared<HeldRead>();
    g_readStored = HeldRead::reader(held);
    const auto server = f.make(true, DeferredFixture::StartRead::GaveUp);
    QVERIFY(!server->isEnabled());

    QWidget window;
    QWidget *page = server->makeSettingsTab(QStringLiteral("Velmora"), &window);
    VEL_TRY_VERIFY(server->server());
    auto *real = qobject_cast<RemoteAccessServer *>(server->server());
    QVERIFY(real && page);
    auto *toggle = page->findChild<QCheckBox *>();
    QVERIFY(toggle);
    QVERIFY(!toggle->isEnabled());
    QVERIFY(!real->isRead());
    // Nothing starts, switches or renews what the file holds meanwhile.
    server->start();
    real->setEnabled(false);
    real->regeneratePairing();
    QVERIFY(real->flush());
    QCoreApplication::processEvents();
    QCOMPARE(f.names->pendingCount(), 0);
    QVERIFY(!server->isRunning());
    QCOMPARE(f.tree.read(QStringLiteral("data/Velmora/remote.json")), before);

    held->release();
    VEL_TRY_VERIFY(real->isRead());
    QVERIFY(!held->readOnTheMainThread);
    QCOMPARE(held->reads.load(), 1);
    QCOMPARE(real->identity(), *stored);
    QVERIFY(toggle->isEnabled() && toggle->isChecked());
    // The stored switch is on: the server starts as the windows would have had it.
    QCOMPARE(f.names->pendingCount(), 1);
    f.names->answer();
    VEL_TRY_VERIFY(server->isRunning());
}

VEL_TEST_MAIN(TestDeferredRemoteServer)
#include "test_deferred_remote_server.moc"
