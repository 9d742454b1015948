#include "remote_server/remote_access_server.h"
#include "remote_server/remote_hub.h"

#include "platform/fake_host_name.h"
#include "remote_protocol/remote_sealer.h"

#include "fake_remote_sources.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <future>

#include <sys/stat.h>

using namespace Remote::Server;
using Remote::Protocol::RemoteOutbound;
using Remote::Protocol::RemoteSealer;

namespace {

// A server on loopback in a folder of its own, with a name service the test answers.
struct Fixture
{
    TestSupport::TempTree tree;
    QString folder = tree.path(QStringLiteral("data/Velmora"));
    Platform::FakeHostName names;
    std::unique_ptr<RemoteAccessServer> server;
    // Changes the setup of the servers made from here on.
    std::function<void(RemoteServerSetup &)> adjust;

    Fixture() { make(); }
    // Made without remote.json, as when the start could not read it: the server reads it
    // through `work`, and the fixture waits for it unless told not to.
    enum class Wait
    {
        ForTheRead,
        NotAtAll
    };
    void make(Core::Work &work = Core::Work::shared(), Wait wait = Wait::ForTheRead)
    {
        server.reset();
        RemoteServerSetup setup;
        setup.work = &work;
        setup.folder = folder;
        setup.hostName = &names;
        setup.listenAddress = QHostAddress::LocalHost;
        setup.interfaces = [] {
            return QList{NetworkInterfaceRecord{QStringLiteral("en1"),
                                                true,
                                                true,
                                                false,
                                                {QHostAddress(QStringLiteral("10.0.0.7"))}},
                         NetworkInterfaceRecord{QStringLiteral("en0"),
                                                true,
                                                true,
                                                false,
                                                {QHostAddress(QStringLiteral("192.168.1.5"))}}};
        };
        setup.relayEndpoint = [] { return QString(); };
        if (adjust)
            adjust(setup);
        server = std::make_unique<RemoteAccessServer>(setup);
        if (wait == Wait::NotAtAll)
            return;
        VEL_TRY_VERIFY(server->isRead());
        settle();
    }
    // The identity is written off the main thread: lets what was handed over land and
    // what follows a write (a start, or the hold after a failure) happen.
    void settle()
    {
        (void)server->flush();
        QCoreApplication::processEvents();
    }
    QString file() const { return folder + QStringLiteral("/remote.json"); }
    void checkPrivate() const
    {
        QCOMPARE(TestSupport::modeOf(file()), 0600);
        QCOMPARE(TestSupport::modeOf(folder), 0700);
    }
    // Answers the name look-ups and waits for the start they let go on, which opens the
    // replay memory's file off the main thread the first time.
    void answerNames()
    {
        names.answer();
        VEL_TRY_VERIFY(!server->isStarting());
    }
    void startNow()
    {
        server->start();
        answerNames();
    }
    void storeIdentity(const RemoteIdentity &identity)
    {
        QVERIFY(identity.save(folder));
        make();
    }
};

// A disk that stops answering when the test holds it, until the test lets it go: `work`
// gives every path one device with one thread, which hold() takes. Let go at the latest
// when it goes.
struct HeldDisk
{
    Core::Work work;
    std::promise<void> answer;
    bool answering = false;

    explicit HeldDisk(int queued)
        : work(Core::WorkLimits{.threadsPerDevice = 1, .queuedPerDevice = queued},
               [](const QString &) -> std::uint64_t { return 1; })
    {
    }
    void hold(const QString &path)
    {
        if (std::exchange(answering, false))
            answer = {};
        QVERIFY(work.run(Core::WorkShare::disk(path),
                         [answered = answer.get_future().share()] { answered.wait(); }));
    }
    ~HeldDisk() { letGo(); }
    HeldDisk(const HeldDisk &) = delete;
    HeldDisk &operator=(const HeldDisk &) = delete;
    void letGo()
    {
        if (!std::exchange(answering, true))
            answer.set_value();
    }
    // Waits until what was queued for `path` before this call has answered: the device
    // has one thread, which takes its work in order.
    void waitForWhatWasAsked(const QString &path)
    {
        QObject context;
        bool through = false;
        QVERIFY(work.run(
            Core::WorkShare::disk(path), &context, [] {}, [&] { through = true; }));
        VEL_TRY_VERIFY(through);
    }
};

// Nobody else may read the secrets at any step, whatever the umask.
struct OpenUmask
{
    mode_t old = ::umask(0);
    ~OpenUmask() { ::umask(old); }
};

} // namespace

class TestRemoteAccessServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLaunchWritesAPrivateSwitchedOffIdentity();
    void looseFilesAreMadePrivate();
    void identityFileReading_data();
    void identityFileReading();
    void fileThatCannotBeReadIsKeptAside_data();
    void fileThatCannotBeReadIsKeptAside();
    void startsOnTheStoredPortWithoutWriting();
    void takenPortIsReplacedAndRemembered();
    void switchingOffStopsEverything();
    void renewalWritesNewSecrets();
    void changesDuringAStartWin_data();
    void changesDuringAStartWin();
    void unsavedSwitchOffHoldsRemoteAccessStopped();
    void unsavedRenewalHoldsRemoteAccessStopped();
    void replayIsRefusedAfterARestart();
    void aRefusedReadIsAskedAgainOnceTheDiskAnswers();
    void anUnreadFileIsSetAsideOnItsDisk_data();
    void anUnreadFileIsSetAsideOnItsDisk();
    void aStartWaitsForTheReplayFileOnItsDisk_data();
    void aStartWaitsForTheReplayFileOnItsDisk();
    void aMessageActsOnceItsRecordIsOnItsDisk();
};

void TestRemoteAccessServer::firstLaunchWritesAPrivateSwitchedOffIdentity()
{
    OpenUmask umask;
    Fixture f;
    f.checkPrivate();
    const auto stored = RemoteIdentity::load(f.folder);
    QVERIFY(stored);
    QCOMPARE(stored->token.size(), 32);
    QCOMPARE(stored->room.size(), 26);
    QCOMPARE(stored->hostKey.size(), 32);
    QVERIFY(!stored->enabled);
    QVERIFY(!stored->lanPort);
    QVERIFY(!QFile(f.file()).readAll().contains("lanPort"));
    QVERIFY(!f.server->isRunning());
    QCOMPARE(f.names.pendingCount(), 0);
}

void TestRemoteAccessServer::looseFilesAreMadePrivate()
{
    OpenUmask umask;
    Fixture f;
    QVERIFY(::chmod(QFile::encodeName(f.file()).constData(), 0644) == 0);
    QVERIFY(::chmod(QFile::encodeName(f.folder).constData(), 0755) == 0);
    const RemoteIdentity before = f.server->identity();
    f.make();
    f.checkPrivate();
    QCOMPARE(f.server->identity(), before);
}

void TestRemoteAccessServer::identityFileReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::newRow("complete")
        << QByteArray(R"({"token":"t","room":"r","hostKey":"k","enabled":true,"lanPort":50123})")
        << true;
    QTest::newRow("without port")
        << QByteArray(R"({"token":"t","room":"r","hostKey":"k","enabled":false})") << true;
    QTest::newRow("port out of range")
        << QByteArray(R"({"token":"t","room":"r","hostKey":"k","enabled":true,"lanPort":70000})")
        << false;
    QTest::newRow("port as text")
        << QByteArray(R"({"token":"t","room":"r","hostKey":"k","enabled":true,"lanPort":"1"})")
        << false;
    QTest::newRow("enabled missing")
        << QByteArray(R"({"token":"t","room":"r","hostKey":"k"})") << false;
    QTest::newRow("empty token") << QByteArray(
                                        R"({"token":"","room":"r","hostKey":"k","enabled":true})")
                                 << false;
    QTest::newRow("not JSON") << QByteArray("token=t") << false;
    // Well formed, but its object starts past the most that is read.
    QTest::newRow("too large")
        << QByteArray(64 * 1024, ' ') +
               QByteArray(R"({"token":"t","room":"r","hostKey":"k","enabled":true})")
        << false;
}

void TestRemoteAccessServer::identityFileReading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    Fixture f;
    QFile file(f.file());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    file.close();
    f.make();
    QCOMPARE(f.server->identity().token == QStringLiteral("t"), readable);
    // An unreadable file is replaced by a fresh, switched-off identity.
    if (!readable) {
        QVERIFY(!f.server->isEnabled());
        QCOMPARE(RemoteIdentity::load(f.folder), std::optional(f.server->identity()));
    }
}

void TestRemoteAccessServer::fileThatCannotBeReadIsKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO that nobody writes") << QStringLiteral("fifo");
    QTest::newRow("a link to an endless device") << QStringLiteral("zero");
    QTest::newRow("a real identity past the most that is read") << QStringLiteral("large");
}

// What stands where the identity should be is never waited on, nor written over: it may
// hold the pairing, so it is moved aside and a new identity takes its place.
void TestRemoteAccessServer::fileThatCannotBeReadIsKeptAside()
{
    QFETCH(QString, kind);
    Fixture f;
    QVERIFY(QFile::remove(f.file()));
    const QByteArray large = R"({"token":"t","room":"r","hostKey":"k","enabled":true,"pad":")" +
                             QByteArray(64 * 1024, 'x') + R"("})";
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(f.file()).constData(), 0600), 0);
    else if (kind == u"zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), f.file()));
    else
        f.tree.file(QStringLiteral("data/Velmora/remote.json"), large);
    {
        const TestSupport::Watchdog watchdog("reading the remote identity");
        QVERIFY(!RemoteIdentity::load(f.folder));
        f.make();
    }
    QVERIFY(f.server->identity().isValid());
    QVERIFY(!f.server->isEnabled());
    QCOMPARE(RemoteIdentity::load(f.folder), std::optional(f.server->identity()));
    const QStringList aside = QDir(f.folder).entryList({QStringLiteral("remote.json.unread-*")},
                                                       QDir::AllEntries | QDir::System);
    QCOMPARE(aside.size(), 1);
    const QFileInfo kept(QDir(f.folder).filePath(aside.first()));
    if (kind == u"fifo")
        QVERIFY(!kept.isFile() && !kept.isSymLink() && kept.exists());
    else if (kind == u"zero")
        QCOMPARE(kept.symLinkTarget(), QStringLiteral("/dev/zero"));
    else
        QCOMPARE(f.tree.read(QStringLiteral("data/Velmora/") + aside.first()), large);
}

void TestRemoteAccessServer::startsOnTheStoredPortWithoutWriting()
{
    Fixture f;
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 free = probe.serverPort();
    probe.close();
    RemoteIdentity identity = f.server->identity();
    identity.enabled = true;
    identity.lanPort = free;
    f.storeIdentity(identity);
    QFile before(f.file());
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray contents = before.readAll();

    QSignalSpy running(f.server.get(), &RemoteServer::runningChanged);
    f.server->start();
    f.server->start(); // a second start while the first waits makes nothing more
    QCOMPARE(f.names.pendingCount(), 1);
    QVERIFY(!f.server->isRunning());
    f.answerNames();
    QVERIFY(f.server->isRunning());
    QCOMPARE(running.size(), 1);
    QCOMPARE(f.server->pairing()->port, free);
    QCOMPARE(f.server->pairing()->host, QStringLiteral("192.168.1.5"));
    QCOMPARE(f.server->pairing()->name, QStringLiteral("desk"));
    QCOMPARE(f.server->pairing()->token, identity.token);
    QFile after(f.file());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), contents);
    f.server->setEnabled(true); // on while on: no second hub
    QCOMPARE(f.names.pendingCount(), 0);
}

void TestRemoteAccessServer::takenPortIsReplacedAndRemembered()
{
    OpenUmask umask;
    Fixture f;
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    RemoteIdentity identity = f.server->identity();
    identity.lanPort = taken.serverPort();
    f.storeIdentity(identity);
    f.startNow();
    QVERIFY(f.server->isRunning());
    const quint16 port = f.server->pairing()->port;
    QVERIFY(port != 0 && port != taken.serverPort());
    f.settle();
    QCOMPARE(RemoteIdentity::load(f.folder)->lanPort, std::optional(port));
    f.checkPrivate();
}

void TestRemoteAccessServer::switchingOffStopsEverything()
{
    OpenUmask umask;
    Fixture f;
    f.server->setEnabled(true);
    f.answerNames();
    QVERIFY(f.server->isRunning());
    f.settle();
    QVERIFY(RemoteIdentity::load(f.folder)->enabled);
    f.checkPrivate();
    const QString token = f.server->identity().token;
    f.server->setEnabled(false);
    f.settle();
    QVERIFY(!f.server->isRunning());
    QVERIFY(!f.server->hub());
    QCOMPARE(f.server->clientCount(), 0);
    QVERIFY(!f.server->isRelayOnline());
    QVERIFY(!f.server->pairing());
    const auto stored = RemoteIdentity::load(f.folder);
    QVERIFY(!stored->enabled);
    QCOMPARE(stored->token, token);
    QVERIFY(f.server->statusText().isEmpty());
    f.checkPrivate();
}

void TestRemoteAccessServer::renewalWritesNewSecrets()
{
    OpenUmask umask;
    Fixture f;
    f.startNow();
    const RemoteIdentity old = f.server->identity();
    QVERIFY(old.lanPort);
    // While stopped only the file changes.
    f.server->stop();
    f.server->regeneratePairing();
    f.settle();
    QCOMPARE(f.names.pendingCount(), 0);
    auto stored = RemoteIdentity::load(f.folder);
    QVERIFY(stored->token != old.token && stored->room != old.room &&
            stored->hostKey != old.hostKey);
    QVERIFY(!stored->lanPort);
    f.checkPrivate();
    // While running it restarts with the new secrets, once they are on disk, on a port
    // it then remembers.
    f.startNow();
    f.server->regeneratePairing();
    QCOMPARE(f.names.pendingCount(), 0);
    f.settle();
    f.answerNames();
    QVERIFY(f.server->isRunning());
    QCOMPARE(f.server->pairing()->token, f.server->identity().token);
    f.settle();
    QVERIFY(RemoteIdentity::load(f.folder)->lanPort);
    f.checkPrivate();
}

void TestRemoteAccessServer::changesDuringAStartWin_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("runsAfterwards");
    QTest::newRow("stop") << QStringLiteral("stop") << false;
    QTest::newRow("switch-off") << QStringLiteral("off") << false;
    QTest::newRow("renewal") << QStringLiteral("renew") << true;
}

void TestRemoteAccessServer::changesDuringAStartWin()
{
    QFETCH(QString, change);
    QFETCH(bool, runsAfterwards);
    Fixture f;
    QSignalSpy running(f.server.get(), &RemoteServer::runningChanged);
    f.server->setEnabled(true);
    QVERIFY(f.server->isStarting());
    if (change == QLatin1String("stop"))
        f.server->stop();
    else if (change == QLatin1String("off"))
        f.server->setEnabled(false);
    else
        f.server->regeneratePairing();
    // The first start's name arrives after the change (and, once the new secrets are on
    // disk, a renewal's own start with it).
    f.settle();
    f.answerNames();
    QCOMPARE(f.server->isRunning(), runsAfterwards);
    QCOMPARE(f.server->hub() != nullptr, runsAfterwards);
    QCOMPARE(running.count(), runsAfterwards ? 2 : 1); // the stop, then the one real start
    if (runsAfterwards) {
        QCOMPARE(f.server->pairing()->token, f.server->identity().token);
        f.settle();
        QCOMPARE(f.server->identity().token, RemoteIdentity::load(f.folder)->token);
    } else {
        QVERIFY(!f.server->pairing());
    }
}

void TestRemoteAccessServer::unsavedSwitchOffHoldsRemoteAccessStopped()
{
    Fixture f;
    f.server->setEnabled(true);
    f.answerNames();
    QVERIFY(f.server->isRunning());
    // remote.json can no longer be replaced.
    f.settle();
    QVERIFY(QFile::remove(f.file()));
    f.tree.file(QStringLiteral("data/Velmora/remote.json/blocker"));
    f.server->setEnabled(false);
    f.settle();
    QVERIFY(!f.server->isRunning());
    QVERIFY(!f.server->statusText().isEmpty());
    QVERIFY(!f.server->statusText().contains(QLatin1Char('\n')));
    f.server->start();
    f.server->setEnabled(true);
    QCOMPARE(f.names.pendingCount(), 0);
    QVERIFY(!f.server->isRunning());
}

void TestRemoteAccessServer::unsavedRenewalHoldsRemoteAccessStopped()
{
    Fixture f;
    f.startNow();
    f.settle();
    QVERIFY(QFile::remove(f.file()));
    f.tree.file(QStringLiteral("data/Velmora/remote.json/blocker"));
    f.server->regeneratePairing();
    f.settle();
    f.answerNames();
    QVERIFY(!f.server->isRunning());
    QVERIFY(!f.server->statusText().isEmpty());
}

void TestRemoteAccessServer::replayIsRefusedAfterARestart()
{
    OpenUmask umask;
    Fixture f;
    FakeTerminals terminals;
    terminals.add(QStringLiteral("/a"));
    f.server->addSource(&terminals, &terminals);
    f.startNow();
    const RemoteClientKey client{RemoteTransport::LocalNetwork, 10000};
    f.server->hub()->attach(client, [](const QByteArray &) {});
    const QString recorded =
        RemoteSealer(f.server->identity().token)
            .seal(RemoteOutbound(RemoteOutbound::Input{1, "once\r"}).encoded());
    f.server->hub()->receive(recorded, client);
    VEL_TRY_COMPARE(terminals.inputs.size(), 1);
    QCOMPARE(TestSupport::modeOf(f.folder + QStringLiteral("/remote-seen.bin")), 0600);

    f.make(); // the application restarts
    f.server->addSource(&terminals, &terminals);
    f.startNow();
    f.server->hub()->sessionList();
    f.server->hub()->attach(client, [](const QByteArray &) {});
    f.server->hub()->receive(recorded, client);
    QCOMPARE(terminals.inputs.size(), 1);
}

// A disk with too much waiting refuses the read of remote.json: the server asks again
// once that disk answers, and meanwhile neither serves nor writes a new identity.
void TestRemoteAccessServer::aRefusedReadIsAskedAgainOnceTheDiskAnswers()
{
    Fixture f;
    RemoteIdentity stored = f.server->identity();
    stored.enabled = true;
    f.storeIdentity(stored);
    f.server.reset();
    QCOMPARE(f.names.pendingCount(), 1); // the start it made on reading the file went with it
    f.names.answer();
    const QByteArray before = f.tree.read(QStringLiteral("data/Velmora/remote.json"));
    // The disk of the folder has one thread, stuck, and room for one more piece of work.
    Core::Work work(Core::WorkLimits{.threadsPerDevice = 1, .queuedPerDevice = 1},
                    [](const QString &) -> std::uint64_t { return 1; });
    std::promise<void> answer;
    bool answering = false;
    const auto letGo = [&] {
        if (!std::exchange(answering, true))
            answer.set_value();
    };
    const auto letGoAtTheEnd = qScopeGuard(letGo);
    QVERIFY(work.run(Core::WorkShare::disk(f.folder),
                     [answered = answer.get_future().share()] { answered.wait(); }));
    QVERIFY(work.run(Core::WorkShare::disk(f.folder), [] {}));
    f.make(work, Fixture::Wait::NotAtAll);
    QVERIFY(!f.server->isRead());
    f.server->setEnabled(false);
    QVERIFY(f.server->flush());
    QCOMPARE(f.tree.read(QStringLiteral("data/Velmora/remote.json")), before);

    letGo();
    VEL_TRY_VERIFY(f.server->isRead());
    QCOMPARE(f.server->identity(), stored);
    // Switched on in the file: it starts as a handed-over identity would have been started.
    QCOMPARE(f.names.pendingCount(), 1);
}

void TestRemoteAccessServer::anUnreadFileIsSetAsideOnItsDisk_data()
{
    QTest::addColumn<bool>("movable");
    QTest::newRow("moved aside") << true;
    QTest::newRow("cannot be moved") << false;
}

// A remote.json that gave no identity is moved aside on its disk's threads, asked again
// when that disk had too much waiting; until it is out of the way nothing is written over
// it, and where it cannot be moved nothing is written at all and remote access stays off.
void TestRemoteAccessServer::anUnreadFileIsSetAsideOnItsDisk()
{
    QFETCH(bool, movable);
    HeldDisk disk(1); // made first: the servers use it
    Fixture f;
    const QByteArray unread = "token=t";
    f.tree.file(QStringLiteral("data/Velmora/remote.json"), unread);
    const auto asideNames = [&] {
        return QDir(f.folder).entryList({QStringLiteral("remote.json.unread-*")});
    };
    // The disk is held, and its queue full: the move is refused at first.
    disk.hold(f.folder);
    QVERIFY(disk.work.run(Core::WorkShare::disk(f.folder), [] {}));
    std::atomic<bool> movedOnTheMainThread = false;
    f.adjust = [&](RemoteServerSetup &setup) {
        setup.stored = StoredRemoteIdentity::read(f.folder);
        setup.keepAside = [&, movable](const QString &folder,
                                       const QDateTime &now) -> Core::Result<QString> {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                movedOnTheMainThread = true;
            if (!movable)
                return Core::fail(QStringLiteral("held in place"), EBUSY);
            return RemoteIdentity::keepAside(folder, now);
        };
    };
    f.make(disk.work, Fixture::Wait::NotAtAll);
    QVERIFY(!f.server->isRead());
    f.server->setEnabled(true);
    f.server->regeneratePairing();
    QVERIFY(f.server->flush());
    QCoreApplication::processEvents();
    QVERIFY(asideNames().isEmpty());
    QCOMPARE(f.tree.read(QStringLiteral("data/Velmora/remote.json")), unread);

    disk.letGo();
    VEL_TRY_VERIFY(f.server->isRead());
    f.settle();
    QVERIFY(!movedOnTheMainThread);
    QVERIFY(!f.server->isEnabled());
    if (movable) {
        QCOMPARE(asideNames().size(), 1);
        QCOMPARE(f.tree.read(QStringLiteral("data/Velmora/") + asideNames().first()), unread);
        QCOMPARE(RemoteIdentity::load(f.folder), std::optional(f.server->identity()));
        QVERIFY(f.server->statusText().isEmpty());
        return;
    }
    QVERIFY(asideNames().isEmpty());
    QVERIFY(!f.server->statusText().isEmpty());
    f.server->setEnabled(true);
    QVERIFY(f.server->flush());
    QCOMPARE(f.tree.read(QStringLiteral("data/Velmora/remote.json")), unread);
    QCOMPARE(f.names.pendingCount(), 0);
}

void TestRemoteAccessServer::aStartWaitsForTheReplayFileOnItsDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("runs");
    QTest::newRow("none") << QString() << true;
    QTest::newRow("stop") << QStringLiteral("stop") << false;
    QTest::newRow("switch-off") << QStringLiteral("off") << false;
}

// The first start opens the replay memory's file on its disk's threads: it returns at
// once while that disk is held and serves once the file is open, unless it was stopped
// or switched off meanwhile; the file opened is kept for the next start.
void TestRemoteAccessServer::aStartWaitsForTheReplayFileOnItsDisk()
{
    QFETCH(QString, change);
    QFETCH(bool, runs);
    HeldDisk disk(8); // made first: the servers use it
    Fixture f;
    f.make(disk.work);
    const QString seen = f.folder + QStringLiteral("/remote-seen.bin");
    QSignalSpy running(f.server.get(), &RemoteServer::runningChanged);
    disk.hold(f.folder);
    f.server->setEnabled(true);
    f.names.answer();
    QCoreApplication::processEvents();
    QVERIFY(f.server->isStarting());
    QVERIFY(!f.server->isRunning());
    QVERIFY(!QFile::exists(seen));
    if (change == u"stop")
        f.server->stop();
    else if (change == u"off")
        f.server->setEnabled(false);

    disk.letGo();
    disk.waitForWhatWasAsked(f.folder);
    QCOMPARE(f.server->isRunning(), runs);
    QCOMPARE(f.server->hub() != nullptr, runs);
    // Never said running when it was not (the stop says it stopped).
    QCOMPARE(std::count_if(running.cbegin(), running.cend(),
                           [](const QList<QVariant> &said) { return said.first().toBool(); }),
             runs ? 1 : 0);
    QCOMPARE(TestSupport::modeOf(seen), 0600);
    if (runs)
        return;
    // The next start finds the file open already.
    disk.hold(f.folder);
    f.server->setEnabled(true);
    f.answerNames();
    QVERIFY(f.server->isRunning());
}

// The record that a phone's message was opened is written on the replay file's disk, not
// on the main thread, and the message acts once it is there: while that disk is held the
// input waits, and a restart after it went in refuses the message played again.
void TestRemoteAccessServer::aMessageActsOnceItsRecordIsOnItsDisk()
{
    HeldDisk disk(8); // made first: the servers use it
    Fixture f;
    f.make(disk.work);
    FakeTerminals terminals;
    terminals.add(QStringLiteral("/a"));
    f.server->addSource(&terminals, &terminals);
    f.startNow();
    const RemoteClientKey client{RemoteTransport::LocalNetwork, 10000};
    f.server->hub()->sessionList();
    f.server->hub()->attach(client, [](const QByteArray &) {});
    const QString seen = f.folder + QStringLiteral("/remote-seen.bin");
    const qint64 before = QFileInfo(seen).size();
    const QString recorded =
        RemoteSealer(f.server->identity().token)
            .seal(RemoteOutbound(RemoteOutbound::Input{1, "held\r"}).encoded());
    disk.hold(f.folder);
    f.server->hub()->receive(recorded, client);
    f.server->hub()->receive(recorded, client);
    QCoreApplication::processEvents();
    QVERIFY(terminals.inputs.isEmpty());
    QCOMPARE(QFileInfo(seen).size(), before);

    disk.letGo();
    VEL_TRY_COMPARE(terminals.inputs.size(), 1);
    QCOMPARE(QFileInfo(seen).size(), before + 12);
    f.make(disk.work); // the application restarts
    f.server->addSource(&terminals, &terminals);
    f.startNow();
    f.server->hub()->sessionList();
    f.server->hub()->receive(recorded, client);
    disk.waitForWhatWasAsked(f.folder);
    QCoreApplication::processEvents();
    QCOMPARE(terminals.inputs.size(), 1);
}

VEL_TEST_MAIN_CORE(TestRemoteAccessServer)
#include "test_remote_access_server.moc"
