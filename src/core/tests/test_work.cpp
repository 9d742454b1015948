// Work leaves the asking thread kept apart by what it touches: a device that stopped
// answering holds only its own threads, its queue is bounded, and nothing waits for
// work stuck there.

#include "core/work.h"

#include "core/file_item.h"
#include "platform/fake_extended_attributes.h"
#include "platform/fake_file_system.h"
#include "platform/mount_table.h"
#include "platform/path_codec.h"

#include "testsupport/hang_guard.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A disk that does not answer until the test lets it: every call under `root` waits.
struct HungDisk
{
    explicit HungDisk(QString under) : root(std::move(under)) {}

    QString root;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::atomic<int> waiting{0};

    void hold(const QString &path)
    {
        if (!path.startsWith(root))
            return;
        ++waiting;
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return released; });
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

// The hung disk is device 1 and every other path device 2.
Core::Work::DeviceOf devicesOf(const QString &hungRoot)
{
    return [hungRoot](const QString &path) -> std::uint64_t {
        return path.startsWith(hungRoot) ? 1 : 2;
    };
}

} // namespace

class TestWork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listingsOfAHungFolderLeaveAnotherDiskListing();
    void pastItsBoundADevicesQueueRefuses();
    void roomIsToldOnceARefusingDeviceAnswers();
    void anAnswerReachesOnlyAnAskerThatLives();
    void nothingWaitsForAStuckCall();
    void aPathGoesByTheMountThatHoldsIt_data();
    void aPathGoesByTheMountThatHoldsIt();
    void aMountNamedWithBytesThatAreNotUtf8HoldsItsPaths();
    void aLinkIntoAnotherMountGoesByTheMountItLeadsTo();
    void workReachedThroughALinkObeysItsDevicesBound();
    void threadsAreMadeOffTheAskingThread();
    void linksAreFollowedOnlyOnTheirOwnDevice_data();
    void linksAreFollowedOnlyOnTheirOwnDevice();
};

// Listings of a folder on a disk that stopped answering, more than that disk's threads,
// then a listing of a healthy folder: the healthy one is listed while the others hang,
// and they all come once the disk answers.
void TestWork::listingsOfAHungFolderLeaveAnotherDiskListing()
{
    TestSupport::TempTree hungTree;
    TestSupport::TempTree healthyTree;
    hungTree.file(u"stuck.txt"_s, "s");
    healthyTree.file(u"a.txt"_s, "a");
    healthyTree.file(u"b.txt"_s, "b");
    Platform::FakeFileSystem fileSystem;
    Platform::FakeExtendedAttributes attributes;
    HungDisk disk(hungTree.root());
    fileSystem.setBeforeCall(
        [&disk](Platform::FileSystemCall, const QString &path) { disk.hold(path); });
    Core::Work work(Core::WorkLimits{.threadsPerDevice = 2, .queuedPerDevice = 64},
                    devicesOf(hungTree.root()));
    const Core::FileItem::Services services{fileSystem, attributes};

    QObject asker;
    int hungAnswers = 0;
    constexpr int hungListings = 20;
    for (int i = 0; i < hungListings; ++i) {
        auto listed = std::make_shared<QList<Core::FileItem>>();
        QVERIFY(work.run(
            Core::WorkShare::disk(hungTree.root()), &asker,
            [&, listed] { *listed = Core::FileItem::list(services, hungTree.root(), false); },
            [&hungAnswers] { ++hungAnswers; }));
    }
    VEL_TRY_COMPARE(disk.waiting.load(), 2);

    auto healthy = std::make_shared<QList<Core::FileItem>>();
    bool healthyAnswered = false;
    QVERIFY(work.run(
        Core::WorkShare::disk(healthyTree.root()), &asker,
        [&, healthy] { *healthy = Core::FileItem::list(services, healthyTree.root(), false); },
        [&healthyAnswered] { healthyAnswered = true; }));
    VEL_TRY_VERIFY(healthyAnswered);
    QCOMPARE(healthy->size(), 2);
    QCOMPARE(hungAnswers, 0);
    QCOMPARE(disk.waiting.load(), 2); // the queued listings took no thread of their own

    disk.release();
    VEL_TRY_COMPARE(hungAnswers, hungListings);
    VEL_TRY_VERIFY(!work.busy());
}

// Past its bound a device's queue refuses more work at once, and says so; other devices
// and the processor's work are still taken.
void TestWork::pastItsBoundADevicesQueueRefuses()
{
    HungDisk disk(u"/hung"_s);
    Core::Work work(Core::WorkLimits{.threadsPerDevice = 1, .queuedPerDevice = 2},
                    devicesOf(disk.root));
    QObject asker;
    int answers = 0;
    const auto stuck = [&disk] { disk.hold(u"/hung/x"_s); };
    for (int i = 0; i < 3; ++i)
        QVERIFY(work.run(Core::WorkShare::disk(u"/hung/x"_s), &asker, stuck, [&] { ++answers; }));
    VEL_TRY_COMPARE(disk.waiting.load(), 1);
    QVERIFY(!work.run(Core::WorkShare::disk(u"/hung/y"_s), &asker, stuck, [&] { ++answers; }));
    QVERIFY(!work.run(Core::WorkShare::disk(u"/hung/y"_s), stuck));

    int others = 0;
    QVERIFY(work.run(
        Core::WorkShare::disk(u"/home/a"_s), &asker, [] {}, [&] { ++others; }));
    QVERIFY(work.run(
        Core::WorkShare::cpu(), &asker, [] {}, [&] { ++others; }));
    QVERIFY(work.run(
        Core::WorkShare::processes(), &asker, [] {}, [&] { ++others; }));
    VEL_TRY_COMPARE(others, 3);

    disk.release();
    VEL_TRY_COMPARE(answers, 3);
    QCOMPARE(disk.waiting.load(), 3);
}

// Work refused for a full queue is asked for again once there is room: the asker hears
// of it once the device that refused answers (directly or through a link into it), not
// when another device does, and never once the asker went. Another device's room is
// told at once.
void TestWork::roomIsToldOnceARefusingDeviceAnswers()
{
    TestSupport::TempTree hungTree;
    TestSupport::TempTree linkTree;
    linkTree.symlink(u"into"_s, hungTree.root());
    HungDisk disk(hungTree.root());
    Core::Work work(Core::WorkLimits{.threadsPerDevice = 1, .queuedPerDevice = 1},
                    devicesOf(hungTree.root()));
    const auto releaseOnFailure = qScopeGuard([&disk] { disk.release(); });
    const auto stuck = [&disk] { disk.hold(disk.root); };
    QVERIFY(work.run(Core::WorkShare::disk(hungTree.path(u"a"_s)), stuck));
    VEL_TRY_COMPARE(disk.waiting.load(), 1);
    QVERIFY(work.run(Core::WorkShare::disk(hungTree.path(u"b"_s)), stuck));
    QVERIFY(!work.run(Core::WorkShare::disk(hungTree.path(u"c"_s)), stuck));

    QObject asker;
    bool room = false;
    bool roomThroughLink = false;
    bool goneTold = false;
    work.whenRoom(Core::WorkShare::disk(hungTree.path(u"c"_s)), &asker, [&room] { room = true; });
    work.whenRoom(Core::WorkShare::disk(linkTree.path(u"into/c"_s)), &asker,
                  [&roomThroughLink] { roomThroughLink = true; });
    auto gone = std::make_unique<QObject>();
    work.whenRoom(Core::WorkShare::disk(hungTree.path(u"c"_s)), gone.get(),
                  [&goneTold] { goneTold = true; });
    gone.reset();
    bool otherRoom = false;
    work.whenRoom(Core::WorkShare::disk(linkTree.path(u"d"_s)), &asker,
                  [&otherRoom] { otherRoom = true; });
    VEL_TRY_VERIFY(otherRoom);
    // The link's device takes its work in order: once the next answers, the link was read.
    bool next = false;
    QVERIFY(work.run(
        Core::WorkShare::disk(linkTree.path(u"e"_s)), &asker, [] {}, [&next] { next = true; }));
    VEL_TRY_VERIFY(next);
    QVERIFY(!room);
    QVERIFY(!roomThroughLink);

    disk.release();
    VEL_TRY_VERIFY(room);
    VEL_TRY_VERIFY(roomThroughLink);
    VEL_TRY_VERIFY(!work.busy());
    bool turned = false;
    QTimer::singleShot(0, &asker, [&turned] { turned = true; });
    VEL_TRY_VERIFY(turned);
    QVERIFY(!goneTold);
}

// An asker that went before the work ended is not answered; one that lives is. The two
// run one after the other on one thread, so the second answer comes after the first
// would have.
void TestWork::anAnswerReachesOnlyAnAskerThatLives()
{
    HungDisk disk(u"/hung"_s);
    Core::Work work(Core::WorkLimits{.threadsPerDevice = 1}, devicesOf(disk.root));
    auto *gone = new QObject;
    QObject living;
    bool goneAnswered = false;
    bool livingAnswered = false;
    std::atomic<bool> goneRan = false;
    QVERIFY(work.run(
        Core::WorkShare::disk(u"/hung/a"_s), gone,
        [&] {
            disk.hold(u"/hung/a"_s);
            goneRan = true;
        },
        [&goneAnswered] { goneAnswered = true; }));
    QVERIFY(work.run(
        Core::WorkShare::disk(u"/hung/b"_s), &living, [] {},
        [&livingAnswered] { livingAnswered = true; }));
    VEL_TRY_COMPARE(disk.waiting.load(), 1);
    delete gone;
    disk.release();
    VEL_TRY_VERIFY(livingAnswered);
    QVERIFY(goneRan);
    QVERIFY(!goneAnswered);
}

// The work object goes while a call is stuck: it returns at once, the queued work is
// dropped, and the stuck call ends on its own once the disk answers.
void TestWork::nothingWaitsForAStuckCall()
{
    auto disk = std::make_shared<HungDisk>(u"/hung"_s);
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        Core::Work work(Core::WorkLimits{.threadsPerDevice = 1}, devicesOf(disk->root));
        for (int i = 0; i < 3; ++i)
            QVERIFY(work.run(Core::WorkShare::disk(u"/hung/a"_s), [disk, ran] {
                disk->hold(u"/hung/a"_s);
                ++*ran;
            }));
        VEL_TRY_COMPARE(disk->waiting.load(), 1);
        QVERIFY(work.busy());
    }
    disk->release();
    VEL_TRY_COMPARE(ran->load(), 1);
    // Had the queued work not been dropped, the one thread would have taken it next.
    Core::Work after(Core::WorkLimits{.threadsPerDevice = 1}, devicesOf(disk->root));
    bool answered = false;
    QObject asker;
    QVERIFY(after.run(
        Core::WorkShare::disk(u"/hung/a"_s), &asker, [] {}, [&answered] { answered = true; }));
    VEL_TRY_VERIFY(answered);
    QCOMPARE(ran->load(), 1);
}

void TestWork::aPathGoesByTheMountThatHoldsIt_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<uint>("device");
    QTest::newRow("root") << "/etc/hosts"_ba << 1u;
    QTest::newRow("mount point itself") << "/mnt/net"_ba << 2u;
    QTest::newRow("below a mount") << "/mnt/net/share/a"_ba << 2u;
    QTest::newRow("name sharing a prefix") << "/mnt/network/a"_ba << 1u;
    QTest::newRow("nested mount") << "/mnt/net/inner/b"_ba << 3u;
    QTest::newRow("escaped space") << "/media/my disk/c"_ba << 4u;
    QTest::newRow("relative") << "docs/a"_ba << 0u;
}

// The table's device numbers, escapes and nesting; the longest mount point wins.
void TestWork::aPathGoesByTheMountThatHoldsIt()
{
    QFETCH(QByteArray, path);
    QFETCH(uint, device);
    const QByteArray table = "22 1 0:1 / / rw - ext4 /dev/sda1 rw\n"
                             "30 22 0:2 / /mnt/net rw - fuse.sshfs host: rw\n"
                             "31 30 0:3 / /mnt/net/inner rw - nfs host:/x rw\n"
                             "32 22 0:4 / /media/my\\040disk rw - vfat /dev/sdb1 rw\n"
                             "garbage line\n";
    const QList<Platform::MountPoint> points = Platform::parseMountPoints(table);
    QCOMPARE(points.size(), 4);
    QCOMPARE(uint(Platform::deviceAmong(points, path)), device);
}

// A removable disk mounted under a name that is not UTF-8: its paths go by its own
// device, not by the disk that holds the folder it is mounted on. The mount is made in a
// child of the test, in a mount namespace of its own.
void TestWork::aMountNamedWithBytesThatAreNotUtf8HoldsItsPaths()
{
    TestSupport::TempTree tree;
    const QByteArray point = Platform::PathCodec::encode(tree.root()) + "/caf\xe9";
    QCOMPARE(::mkdir(point.constData(), 0700), 0);
    constexpr int cannotMount = 77;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", point.constData(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(cannotMount);
        struct stat mounted
        {
        };
        const bool same =
            ::stat(point.constData(), &mounted) == 0 &&
            Platform::mountDeviceOf(Platform::PathCodec::decode(QByteArray(point + "/inside"))) ==
                mounted.st_dev;
        ::_exit(same ? 0 : 1);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == cannotMount)
        QSKIP("a file system cannot be mounted here");
    QCOMPARE(WEXITSTATUS(status), 0);
}

// A path through a link into a hung device's mount is that device's work: it waits in
// that device's queue, and the link's own device goes on answering.
void TestWork::aLinkIntoAnotherMountGoesByTheMountItLeadsTo()
{
    TestSupport::TempTree hungTree;
    TestSupport::TempTree linkTree;
    linkTree.symlink(u"into"_s, hungTree.root());
    HungDisk disk(hungTree.root());
    Core::Work work(Core::WorkLimits{.threadsPerDevice = 1}, devicesOf(hungTree.root()));
    QVERIFY(
        work.run(Core::WorkShare::disk(hungTree.path(u"a"_s)), [&disk] { disk.hold(disk.root); }));
    VEL_TRY_COMPARE(disk.waiting.load(), 1);

    QObject asker;
    bool throughLinkAnswered = false;
    QVERIFY(work.run(
        Core::WorkShare::disk(linkTree.path(u"into/b"_s)), &asker,
        [&disk] { disk.hold(disk.root); }, [&throughLinkAnswered] { throughLinkAnswered = true; }));
    bool linkDeviceAnswered = false;
    QVERIFY(work.run(
        Core::WorkShare::disk(linkTree.path(u"c"_s)), &asker, [] {},
        [&linkDeviceAnswered] { linkDeviceAnswered = true; }));
    VEL_TRY_VERIFY(linkDeviceAnswered);
    QCOMPARE(disk.waiting.load(), 1);
    QVERIFY(!throughLinkAnswered);

    disk.release();
    VEL_TRY_VERIFY(throughLinkAnswered);
}

// Through a link into a device whose queue is full, work is refused like any other work
// past that bound: its asker hears so, and the work never runs.
void TestWork::workReachedThroughALinkObeysItsDevicesBound()
{
    TestSupport::TempTree hungTree;
    TestSupport::TempTree linkTree;
    linkTree.symlink(u"into"_s, hungTree.root());
    HungDisk disk(hungTree.root());
    std::atomic<int> ran = 0;
    Core::Work work(Core::WorkLimits{.threadsPerDevice = 1, .queuedPerDevice = 1},
                    devicesOf(hungTree.root()));
    const auto releaseOnFailure = qScopeGuard([&disk] { disk.release(); });
    const auto stuck = [&disk, &ran] {
        disk.hold(disk.root);
        ++ran;
    };
    QVERIFY(work.run(Core::WorkShare::disk(hungTree.path(u"a"_s)), stuck));
    VEL_TRY_COMPARE(disk.waiting.load(), 1);
    QVERIFY(work.run(Core::WorkShare::disk(hungTree.path(u"b"_s)), stuck));
    QVERIFY(!work.run(Core::WorkShare::disk(hungTree.path(u"c"_s)), stuck)); // full

    QObject asker;
    int done = 0;
    int refused = 0;
    QVERIFY(work.run(
        Core::WorkShare::disk(linkTree.path(u"into/d"_s)), &asker, stuck, [&done] { ++done; },
        [&refused] { ++refused; }));
    // The link's own device takes its work in order: once the next answers, the link was
    // read and its work handed over or refused.
    bool next = false;
    QVERIFY(work.run(
        Core::WorkShare::disk(linkTree.path(u"e"_s)), &asker, [] {}, [&next] { next = true; }));
    VEL_TRY_VERIFY(next);
    QCOMPARE(refused, 1);

    disk.release();
    VEL_TRY_COMPARE(ran.load(), 2);
    VEL_TRY_VERIFY(!work.busy());
    QCOMPARE(ran.load(), 2);
    QCOMPARE(done, 0);
}

// Work asked for from the main thread starts the threads it needs, but never on the
// asking thread: making a thread may wait for the system. One thread is made with the
// work object, once, wherever that is made.
void TestWork::threadsAreMadeOffTheAskingThread()
{
    struct Starts
    {
        std::mutex mutex;
        QList<std::thread::id> from;
    };
    auto starts = std::make_shared<Starts>();
    Core::Work work(Core::WorkLimits{.threadsPerDevice = 3, .cpuThreads = 2}, devicesOf(u"/hung"_s),
                    [starts](std::function<void()> serve) {
                        {
                            const std::lock_guard lock(starts->mutex);
                            starts->from.append(std::this_thread::get_id());
                        }
                        std::thread(std::move(serve)).detach();
                    });
    {
        const std::lock_guard lock(starts->mutex);
        QCOMPARE(starts->from.size(), 1);
        starts->from.clear();
    }
    QObject asker;
    int answers = 0;
    constexpr int asked = 12;
    for (int i = 0; i < asked; ++i) {
        const auto share = i % 3 == 0   ? Core::WorkShare::cpu()
                           : i % 3 == 1 ? Core::WorkShare::disk(u"/hung/x"_s)
                                        : Core::WorkShare::disk(u"/home/y"_s);
        QVERIFY(work.run(
            share, &asker, [] {}, [&answers] { ++answers; }));
    }
    VEL_TRY_COMPARE(answers, asked);
    const std::lock_guard lock(starts->mutex);
    QVERIFY(!starts->from.isEmpty());
    QVERIFY(!starts->from.contains(std::this_thread::get_id()));
}

void TestWork::linksAreFollowedOnlyOnTheirOwnDevice_data()
{
    QTest::addColumn<QString>("path"); // below the tree, which is device 1
    QTest::addColumn<QString>("leadsTo");
    QTest::newRow("no link") << u"d/f"_s << u"d/f"_s;
    QTest::newRow("relative link, then more names") << u"toD/f"_s << u"d/f"_s;
    QTest::newRow("link to a link") << u"toToD/f"_s << u"d/f"_s;
    QTest::newRow("dot-dot in a target") << u"d/up/d/f"_s << u"d/f"_s;
    // Device 2 stands for a hung mount: nothing on it is read, so its link stays.
    QTest::newRow("onto another device") << u"toOther/x/y"_s << u"other/x/y"_s;
    QTest::newRow("missing entry") << u"gone/toD/f"_s << u"gone/toD/f"_s;
    QTest::newRow("loop of links") << u"loopA/f"_s << u""_s;
}

void TestWork::linksAreFollowedOnlyOnTheirOwnDevice()
{
    QFETCH(QString, path);
    QFETCH(QString, leadsTo);
    TestSupport::TempTree tree;
    tree.folder(u"d"_s);
    tree.symlink(u"toD"_s, u"d"_s);
    tree.symlink(u"toToD"_s, tree.path(u"toD"_s));
    tree.symlink(u"d/up"_s, u".."_s);
    tree.symlink(u"toOther"_s, u"other"_s);
    tree.folder(u"other"_s);
    tree.symlink(u"other/x"_s, u"d"_s);
    tree.symlink(u"loopA"_s, u"loopB"_s);
    tree.symlink(u"loopB"_s, u"loopA"_s);
    const QString other = tree.path(u"other"_s);
    const auto deviceOf = [&](const QString &at) -> dev_t {
        if (at == other || at.startsWith(other + u'/'))
            return 2;
        return at == tree.root() || at.startsWith(tree.root() + u'/') ? 1 : 3;
    };
    const QString got = Platform::followLinksWithin(tree.path(path), 1, deviceOf);
    if (!leadsTo.isEmpty())
        QCOMPARE(got, tree.path(leadsTo));
}

VEL_TEST_MAIN_CORE(TestWork)
#include "test_work.moc"
