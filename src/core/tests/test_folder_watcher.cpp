#include "core/folder_watch_hub.h"
#include "core/folder_watcher.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/work.h"

#include "platform/fake_file_system.h"
#include "platform/fake_folder_events.h"
#include "platform/file_system.h"
#include "platform/folder_events.h"

#include "testsupport/background_work.h"
#include "testsupport/fake_clock.h"
#include "testsupport/hang_guard.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

using namespace Core;
using namespace std::chrono_literals;

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Feeds events to a WatchBurst at the given offsets and returns when reports happen,
// as offsets from the start, firing each report at its due time.
QList<qint64> reportTimes(const QList<qint64> &eventOffsets, qint64 until)
{
    TestSupport::FakeClock clock;
    const auto start = clock.now();
    WatchBurst burst;
    bool pending = false;
    WatchBurst::TimePoint due = start;
    QList<qint64> reports;
    qsizetype next = 0;
    for (qint64 t = 0; t <= until; ++t) {
        const auto now = start + std::chrono::milliseconds(t);
        while (next < eventOffsets.size() && eventOffsets[next] == t) {
            due = burst.eventArrived(now);
            pending = true;
            ++next;
        }
        if (pending && due <= now) {
            reports << t;
            pending = false;
            burst.reported();
        }
    }
    return reports;
}

} // namespace

class TestFolderWatcher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void burstTiming_data();
    void burstTiming();
    void reportsABurstOnceWithThePath();
    void watchersShareOneWatchPerFolder();
    void refusedWatchIsReported_data();
    void refusedWatchIsReported();
    void renamedFolderIsStillReportedUnderItsOldPath();
    void folderRenamedInItsParentIsFoundAgain_data();
    void folderRenamedInItsParentIsFoundAgain();
    void theSearchForARenamedFolderLeavesTheMainThreadFree();
    void addingAWatchLeavesTheMainThreadFree();
    void aWatchTheDiskRefusedIsAddedOnceItAnswers_data();
    void aWatchTheDiskRefusedIsAddedOnceItAnswers();
    void watchEndedBeforeItsAddLeavesNoWatch_data();
    void watchEndedBeforeItsAddLeavesNoWatch();
    void watchedStoppedAndWatchedAgainEndsWatchedOnce_data();
    void watchedStoppedAndWatchedAgainEndsWatchedOnce();
    void aChangeBetweenTheAddAndItsAnswerIsTold_data();
    void aChangeBetweenTheAddAndItsAnswerIsTold();
    void removedFolderIsReportedOnceAndItsWatchEnds();
    void watchingAnotherFolderDropsThePendingReport();
    void kernelWatchesShareOneDescriptor();
};

void TestFolderWatcher::burstTiming_data()
{
    QTest::addColumn<QList<qint64>>("events");
    QTest::addColumn<QList<qint64>>("reports");
    QTest::newRow("one event") << QList<qint64>{0} << QList<qint64>{200};
    QTest::newRow("two events 150 ms apart") << QList<qint64>{0, 150} << QList<qint64>{350};
    QList<qint64> steady;
    for (qint64 t = 0; t <= 2000; t += 100)
        steady << t;
    // Every 0.1 s for two seconds: a report 0.6 s into each burst; the next event
    // begins a new burst.
    QTest::newRow("events every 100 ms for two seconds")
        << steady << QList<qint64>{600, 1300, 2000};
    QTest::newRow("a quiet end reports 0.2 s after the last event")
        << QList<qint64>{0, 100, 200} << QList<qint64>{400};
    QTest::newRow("late event in an unreported burst goes at once")
        << QList<qint64>{0, 100, 610} << QList<qint64>{300, 810};
}

void TestFolderWatcher::burstTiming()
{
    QFETCH(QList<qint64>, events);
    QTEST(reportTimes(events, 5000), "reports");

    TestSupport::FakeClock clock;
    WatchBurst burst;
    burst.eventArrived(clock.now());
    clock.advance(650ms);
    QCOMPARE(burst.eventArrived(clock.now()), clock.now());
}

namespace {

using ChangeKind = Platform::FolderChange::Kind;

// Watchers over one hub and a fake event queue.
struct Fixture
{
    Platform::FakeFolderEvents events;
    FolderWatchHub hub{events};
    TestSupport::FakeClock clock;
    NotificationCenter center;

    std::unique_ptr<DirectoryWatcher> watcher(const QString &folder)
    {
        auto made = std::make_unique<DirectoryWatcher>(hub, center, [this] { return clock.now(); });
        if (!made->watch(folder) || !TestSupport::waitFor([&] { return made->hasWatchStarted(); }))
            return nullptr;
        return made;
    }
};

const QString folderA = QStringLiteral("/w/a");
const QString folderB = QStringLiteral("/w/b");

} // namespace

void TestFolderWatcher::reportsABurstOnceWithThePath()
{
    Fixture f;
    QObject context;
    QStringList posted;
    f.center.observe(Names::tessalineWatchedFolderChanged, &context,
                     [&](const Notification &n) { posted << n.object.toString(); });
    DirectoryWatcher watcher(f.hub, f.center, [&] { return f.clock.now(); });
    QVERIFY(watcher.watch(folderA + QStringLiteral("/./")));
    QCOMPARE(watcher.watchedPath(), folderA);
    VEL_TRY_VERIFY(watcher.hasWatchStarted());
    QSignalSpy spy(&watcher, &DirectoryWatcher::folderChanged);
    f.events.send(folderA, {ChangeKind::Entries});
    f.events.send(folderA, {ChangeKind::Entries});
    QVERIFY(spy.wait(TestSupport::hangGuardMs));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), folderA);
    QCOMPARE(posted, QStringList{folderA});
}

void TestFolderWatcher::watchersShareOneWatchPerFolder()
{
    Fixture f;
    auto first = f.watcher(folderA);
    auto second = f.watcher(folderA);
    auto other = f.watcher(folderB);
    QVERIFY(first && second && other);
    QCOMPARE(f.events.watchCount(), 2);
    QCOMPARE(f.hub.watchCount(), 2);

    f.events.send(folderA, {ChangeKind::Entries});
    QVERIFY(first->hasPendingReport() && second->hasPendingReport());
    QVERIFY(!other->hasPendingReport());

    // The watch stays while one of its watchers is left.
    first->stop();
    QVERIFY(!first->hasPendingReport());
    QCOMPARE(f.events.removals(), 0);
    f.events.send(folderA, {ChangeKind::Entries});
    QVERIFY(!first->hasPendingReport());
    QVERIFY(second->hasPendingReport());
    second.reset();
    QCOMPARE(f.events.removals(), 1);
    QCOMPARE(f.hub.watchCount(), 1);

    // Lost events may have concerned any folder.
    f.events.send(folderB, {ChangeKind::EventsLost});
    QVERIFY(other->hasPendingReport());
}

void TestFolderWatcher::refusedWatchIsReported_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("watch limit reached") << ENOSPC;
    QTest::newRow("no queue can be opened") << EMFILE;
    QTest::newRow("missing folder") << ENOENT;
}

void TestFolderWatcher::refusedWatchIsReported()
{
    QFETCH(int, error);
    Fixture f;
    f.events.refuse(folderB, error);
    auto watcher = f.watcher(folderA);
    QVERIFY(watcher);
    QSignalSpy refused(watcher.get(), &DirectoryWatcher::watchRefused);
    QVERIFY(watcher->watch(folderB));
    VEL_TRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toInt(), error);
    QVERIFY(!watcher->isWatching());
    QVERIFY(watcher->watchedPath().isEmpty());
    // The folder watched before was let go.
    QCOMPARE(f.events.watchCount(), 0);
}

void TestFolderWatcher::renamedFolderIsStillReportedUnderItsOldPath()
{
    Fixture f;
    auto renamed = f.watcher(folderA);
    auto other = f.watcher(folderB);
    QSignalSpy spy(renamed.get(), &DirectoryWatcher::folderChanged);
    f.events.send(folderA, {ChangeKind::FolderMoved});
    QVERIFY(spy.wait(TestSupport::hangGuardMs));
    QCOMPARE(spy.takeFirst().first().toString(), folderA);
    QVERIFY(renamed->isWatching());

    f.events.send(folderA, {ChangeKind::Entries});
    QVERIFY(spy.wait(TestSupport::hangGuardMs));
    QCOMPARE(spy.takeFirst().first().toString(), folderA);
    f.events.send(folderB, {ChangeKind::Entries});
    QVERIFY(other->hasPendingReport());
}

void TestFolderWatcher::folderRenamedInItsParentIsFoundAgain_data()
{
    QTest::addColumn<QString>("change");  // what another program does to the folder
    QTest::addColumn<QString>("foundAt"); // relative to the tree; empty: not found
    QTest::newRow("renamed in its parent") << QStringLiteral("rename") << QStringLiteral("p/new");
    QTest::newRow("moved to another folder") << QStringLiteral("move") << QString();
    QTest::newRow("removed, a folder made under its name")
        << QStringLiteral("replace") << QString();
    QTest::newRow("only its entries changed") << QStringLiteral("entries") << QString();
}

// The watch stays on the renamed folder itself; the watcher tells where it went, once,
// when the folder is still in the same parent folder.
void TestFolderWatcher::folderRenamedInItsParentIsFoundAgain()
{
    QFETCH(QString, change);
    QFETCH(QString, foundAt);
    TestSupport::TempTree tree;
    const QString old = tree.folder(QStringLiteral("p/old"));
    tree.folder(QStringLiteral("p/sibling"));
    tree.folder(QStringLiteral("elsewhere"));
    auto fileSystem = Platform::makeLocalFileSystem();
    Fixture f;
    DirectoryWatcher watcher(
        f.hub, f.center, [&] { return f.clock.now(); }, fileSystem.get());
    QVERIFY(watcher.watch(old));
    VEL_TRY_VERIFY(watcher.hasWatchStarted());
    QList<ItemMoves> moves;
    QObject context;
    f.center.observe(Names::tessalineItemsMoved, &context, [&](const Notification &n) {
        moves.append(notificationObject<ItemMoves>(n.object).value_or(ItemMoves{}));
    });

    if (change == QLatin1String("rename"))
        QVERIFY(QDir().rename(old, tree.path(QStringLiteral("p/new"))));
    else if (change == QLatin1String("move"))
        QVERIFY(QDir().rename(old, tree.path(QStringLiteral("elsewhere/old"))));
    else if (change == QLatin1String("replace"))
        QVERIFY(QDir(old).removeRecursively() && QDir().mkdir(old));
    else
        tree.file(QStringLiteral("p/old/entry"), "x");
    QSignalSpy reports(&watcher, &DirectoryWatcher::folderChanged);
    f.events.send(
        old, {change == QLatin1String("entries") ? ChangeKind::Entries : ChangeKind::FolderMoved});
    QVERIFY(reports.wait(TestSupport::hangGuardMs));
    const QList<ItemMoves> expected =
        foundAt.isEmpty() ? QList<ItemMoves>{} : QList<ItemMoves>{{{old, tree.path(foundAt)}}};
    QCOMPARE(moves, expected);

    f.events.send(old, {ChangeKind::Entries});
    QVERIFY(reports.wait(TestSupport::hangGuardMs));
    QCOMPARE(moves, expected);
}

// The search asks a disk that may not answer: the window goes on while it waits, and the
// report comes with the answer.
void TestFolderWatcher::theSearchForARenamedFolderLeavesTheMainThreadFree()
{
    TestSupport::TempTree tree;
    const QString old = tree.folder(QStringLiteral("p/old"));
    Platform::FakeFileSystem fileSystem;
    QSemaphore release;
    std::atomic<int> held = 0;
    Fixture f;
    DirectoryWatcher watcher(
        f.hub, f.center, [&] { return f.clock.now(); }, &fileSystem);
    QVERIFY(watcher.watch(old));
    VEL_TRY_VERIFY(watcher.hasWatchStarted());
    fileSystem.setBeforeCall([&](Platform::FileSystemCall call, const QString &path) {
        if (call != Platform::FileSystemCall::Status || path != old)
            return;
        ++held;
        // Bounded only so that a fault fails the test instead of hanging it.
        (void)release.tryAcquire(1, TestSupport::hangGuardMs);
    });
    QSignalSpy reports(&watcher, &DirectoryWatcher::folderChanged);
    f.events.send(old, {ChangeKind::Entries});
    VEL_TRY_COMPARE(held.load(), 1);
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    VEL_TRY_VERIFY(ticked);
    QVERIFY(reports.isEmpty());
    QVERIFY(watcher.hasPendingReport());
    release.release();
    VEL_TRY_COMPARE(reports.count(), 1);
    QCOMPARE(reports.first().first().toString(), old);
    QVERIFY(!watcher.hasPendingReport());
}

namespace {

// Holds every add of one folder on the thread that makes it until released, as a disk
// that does not answer would.
struct HeldAdds
{
    explicit HeldAdds(Platform::FakeFolderEvents &events, const QString &held)
    {
        events.setBeforeAdd([this, held](const QString &folder) {
            if (folder != held || open)
                return;
            ++waiting;
            // Bounded only so that a fault fails the test instead of hanging it.
            (void)release.tryAcquire(1, TestSupport::hangGuardMs);
        });
    }
    ~HeldAdds() { letAllGo(); }
    // Also the adds made again for a watch removed while they ran.
    void letAllGo()
    {
        open = true;
        release.release(100);
    }
    HeldAdds(const HeldAdds &) = delete;
    HeldAdds &operator=(const HeldAdds &) = delete;

    QSemaphore release;
    std::atomic<int> waiting = 0;
    std::atomic<bool> open = false;
};

bool eventLoopTurns()
{
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    return TestSupport::waitFor([&] { return ticked; });
}

} // namespace

// The kernel looks the folder up on its disk, which may not answer: the window goes on,
// other folders are watched meanwhile, and the held watch starts once the disk answers.
void TestFolderWatcher::addingAWatchLeavesTheMainThreadFree()
{
    Fixture f;
    HeldAdds held(f.events, folderA);
    DirectoryWatcher watcher(f.hub, f.center, [&] { return f.clock.now(); });
    QVERIFY(watcher.watch(folderA));
    VEL_TRY_COMPARE(held.waiting.load(), 1);
    QVERIFY(eventLoopTurns());
    QVERIFY(watcher.isWatching() && !watcher.hasWatchStarted());
    QCOMPARE(watcher.watchedPath(), folderA);
    auto other = f.watcher(folderB);
    QVERIFY(other);
    QVERIFY(!watcher.hasWatchStarted());

    held.release.release();
    VEL_TRY_VERIFY(watcher.hasWatchStarted());
    QCOMPARE(f.hub.watchCount(), 2);
    QSignalSpy spy(&watcher, &DirectoryWatcher::folderChanged);
    f.events.send(folderA, {ChangeKind::Entries});
    QVERIFY(spy.wait(TestSupport::hangGuardMs));
    QCOMPARE(spy.first().first().toString(), folderA);
}

// A disk with too much work waiting refuses the add of a watch, at once or once a link
// on the way is read: the watch is added once that disk answers, and what changed
// meanwhile is told. A watcher that stopped before then leaves no watch behind.
void TestFolderWatcher::aWatchTheDiskRefusedIsAddedOnceItAnswers_data()
{
    QTest::addColumn<bool>("throughALink");
    QTest::newRow("refused at once") << false;
    QTest::newRow("refused once a link is read") << true;
}

void TestFolderWatcher::aWatchTheDiskRefusedIsAddedOnceItAnswers()
{
    QFETCH(bool, throughALink);
    TestSupport::TempTree hungTree;
    TestSupport::TempTree linkTree;
    linkTree.symlink(QStringLiteral("into"), hungTree.root());
    const QString hung = hungTree.root();
    // The hung disk is a device of its own, with one thread and room for two more calls.
    Work work(
        WorkLimits{.threadsPerDevice = 1, .queuedPerDevice = 2},
        [hung](const QString &path) -> std::uint64_t { return path.startsWith(hung) ? 1 : 2; });
    QSemaphore gate;
    const auto releaseGate = qScopeGuard([&gate] { gate.release(3); });
    std::atomic<int> held = 0;
    const auto stuck = [&gate, &held] {
        ++held;
        (void)gate.tryAcquire(1, TestSupport::hangGuardMs);
    };
    QVERIFY(work.run(WorkShare::disk(hung), stuck));
    VEL_TRY_COMPARE(held.load(), 1);
    QVERIFY(work.run(WorkShare::disk(hung), stuck));
    QVERIFY(work.run(WorkShare::disk(hung), stuck));

    Platform::FakeFolderEvents events;
    FolderWatchHub hub(events, nullptr, &work);
    NotificationCenter center;
    TestSupport::FakeClock clock;
    const QString folder = throughALink ? linkTree.path(QStringLiteral("into")) : hung;
    DirectoryWatcher kept(hub, center, [&] { return clock.now(); });
    DirectoryWatcher dropped(hub, center, [&] { return clock.now(); });
    QSignalSpy changes(&kept, &DirectoryWatcher::folderChanged);
    QVERIFY(kept.watch(folder));
    QVERIFY(dropped.watch(folder));
    // Once another disk's next work answers, a link on the way was read.
    QObject asker;
    bool otherAnswered = false;
    QVERIFY(work.run(
        WorkShare::disk(linkTree.path(QStringLiteral("x"))), &asker, [] {},
        [&otherAnswered] { otherAnswered = true; }));
    VEL_TRY_VERIFY(otherAnswered);
    QVERIFY(kept.isWatching() && !kept.hasWatchStarted());
    dropped.stop();

    gate.release(3);
    VEL_TRY_VERIFY(kept.hasWatchStarted());
    QVERIFY(changes.wait(TestSupport::hangGuardMs)); // whatever changed while unwatched
    VEL_TRY_VERIFY(!work.busy());
    QVERIFY(eventLoopTurns());
    QCOMPARE(hub.watchCount(), 1);
    QCOMPARE(events.watchCount(), 1);
    changes.clear();
    events.send(folder, {ChangeKind::Entries});
    QVERIFY(changes.wait(TestSupport::hangGuardMs));
    kept.stop();
    QCOMPARE(events.watchCount(), 0);
}

// Stopping, or watching another folder, before the held add is done wins: the watch it
// adds is let go, unless a watcher that came later uses it.
void TestFolderWatcher::watchEndedBeforeItsAddLeavesNoWatch_data()
{
    QTest::addColumn<bool>("anotherWatcherStays");
    QTest::newRow("alone") << false;
    QTest::newRow("another watcher of the folder stays") << true;
}

void TestFolderWatcher::watchEndedBeforeItsAddLeavesNoWatch()
{
    QFETCH(bool, anotherWatcherStays);
    Fixture f;
    HeldAdds held(f.events, folderA);
    DirectoryWatcher first(f.hub, f.center, [&] { return f.clock.now(); });
    DirectoryWatcher second(f.hub, f.center, [&] { return f.clock.now(); });
    QSignalSpy firstReports(&first, &DirectoryWatcher::folderChanged);
    QVERIFY(first.watch(folderA));
    if (anotherWatcherStays)
        QVERIFY(second.watch(folderA));
    VEL_TRY_COMPARE(held.waiting.load(), anotherWatcherStays ? 2 : 1);
    QVERIFY(first.watch(folderB));
    held.letAllGo();
    VEL_TRY_VERIFY(first.hasWatchStarted());
    if (anotherWatcherStays)
        VEL_TRY_VERIFY(second.hasWatchStarted());
    TestSupport::waitForBackgroundWork();
    QVERIFY(eventLoopTurns());
    QCOMPARE(f.events.watchOf(folderA) >= 0, anotherWatcherStays);
    QCOMPARE(f.hub.watchCount(), anotherWatcherStays ? 2 : 1);
    f.events.send(folderA, {ChangeKind::Entries});
    QVERIFY(!first.hasPendingReport());
    QCOMPARE(second.hasPendingReport(), anotherWatcherStays);
}

namespace {

// Which gated add the calling thread is making.
thread_local int gatedAddOnThisThread = -1;

// Numbers the adds of one folder as they come and holds each of the first ones on its
// thread twice, before the system's add and after it (the watch in, its answer not yet
// given), until the test lets that step go. Later adds go through at once.
struct GatedAdds
{
    static constexpr int gated = 2;

    GatedAdds(Platform::FakeFolderEvents &events, const QString &folder) : m_events(events)
    {
        const auto wait = [](QSemaphore &gate) {
            // Bounded only so that a fault fails the test instead of hanging it.
            (void)gate.tryAcquire(1, TestSupport::hangGuardMs);
        };
        events.setBeforeAdd([this, folder, wait](const QString &adding) {
            gatedAddOnThisThread = adding == folder ? arrived++ : gated;
            if (gatedAddOnThisThread < gated)
                wait(before[gatedAddOnThisThread]);
        });
        events.setAfterAdd([this, wait](const QString &) {
            if (gatedAddOnThisThread >= gated)
                return;
            ++added;
            wait(after[gatedAddOnThisThread]);
        });
    }
    ~GatedAdds()
    {
        for (int add = 0; add < gated; ++add)
            letGo(add);
        (void)TestSupport::waitForBackgroundWork();
        m_events.setBeforeAdd({});
        m_events.setAfterAdd({});
    }
    GatedAdds(const GatedAdds &) = delete;
    GatedAdds &operator=(const GatedAdds &) = delete;

    void letGo(int add)
    {
        before[add].release();
        after[add].release();
    }

    QSemaphore before[gated];
    QSemaphore after[gated];
    std::atomic<int> arrived = 0; // adds of the folder that came
    std::atomic<int> added = 0;   // gated adds whose system add is done

private:
    Platform::FakeFolderEvents &m_events;
};

} // namespace

// A folder watched, let go and watched again while its disk is slow: whichever add
// answers first, and whether the second reached the system before the first one's watch
// was removed, the folder ends watched once, by a watch that still reports.
void TestFolderWatcher::watchedStoppedAndWatchedAgainEndsWatchedOnce_data()
{
    QTest::addColumn<bool>("laterAnswersFirst");
    QTest::addColumn<bool>("laterAddedBeforeTheRemoval");
    QTest::newRow("the later add answers first") << true << true;
    QTest::newRow("the earlier answers first, the later added after the removal") << false << false;
    QTest::newRow("the earlier answers first, the later added before the removal") << false << true;
}

void TestFolderWatcher::watchedStoppedAndWatchedAgainEndsWatchedOnce()
{
    QFETCH(bool, laterAnswersFirst);
    QFETCH(bool, laterAddedBeforeTheRemoval);
    Fixture f;
    GatedAdds gates(f.events, folderA);
    DirectoryWatcher watcher(f.hub, f.center, [&] { return f.clock.now(); });
    QSignalSpy started(&watcher, &DirectoryWatcher::watchStarted);
    QVERIFY(watcher.watch(folderA));
    VEL_TRY_COMPARE(gates.arrived.load(), 1);
    watcher.stop();
    QVERIFY(watcher.watch(folderA));
    VEL_TRY_COMPARE(gates.arrived.load(), 2);
    if (laterAnswersFirst) {
        gates.letGo(1);
        VEL_TRY_VERIFY(watcher.hasWatchStarted());
        gates.letGo(0);
        VEL_TRY_COMPARE(gates.added.load(), 2);
        QVERIFY(TestSupport::waitForBackgroundWork());
        QVERIFY(eventLoopTurns());
    } else {
        if (laterAddedBeforeTheRemoval) {
            gates.before[1].release();
            VEL_TRY_COMPARE(gates.added.load(), 1);
        }
        gates.letGo(0);
        VEL_TRY_COMPARE(f.events.removals(), 1);
        gates.letGo(1);
        VEL_TRY_VERIFY(watcher.hasWatchStarted());
    }
    QCOMPARE(started.count(), 1);
    QCOMPARE(f.hub.watchCount(), 1);
    QCOMPARE(f.events.watchCount(), 1);
    QSignalSpy reports(&watcher, &DirectoryWatcher::folderChanged);
    f.events.send(folderA, {ChangeKind::Entries});
    QVERIFY(reports.wait(TestSupport::hangGuardMs));
}

// The system reports a folder's changes from the moment its watch is in, which comes
// before the add's answer: a change meanwhile is told once the answer is in, whether the
// watch is new, already serves another watcher, or went with its folder (then once the
// watch of the folder made again is in).
void TestFolderWatcher::aChangeBetweenTheAddAndItsAnswerIsTold_data()
{
    QTest::addColumn<bool>("watchShared");
    QTest::addColumn<QList<ChangeKind>>("changes");
    QTest::newRow("a new watch") << false << QList<ChangeKind>{ChangeKind::Entries};
    QTest::newRow("a watch that serves another watcher")
        << true << QList<ChangeKind>{ChangeKind::Entries};
    QTest::newRow("the folder removed and made again")
        << false << QList<ChangeKind>{ChangeKind::FolderRemoved, ChangeKind::WatchEnded};
}

void TestFolderWatcher::aChangeBetweenTheAddAndItsAnswerIsTold()
{
    QFETCH(bool, watchShared);
    QFETCH(QList<ChangeKind>, changes);
    Fixture f;
    const auto other = watchShared ? f.watcher(folderA) : nullptr;
    GatedAdds gates(f.events, folderA);
    DirectoryWatcher watcher(f.hub, f.center, [&] { return f.clock.now(); });
    QSignalSpy reports(&watcher, &DirectoryWatcher::folderChanged);
    QVERIFY(watcher.watch(folderA));
    gates.before[0].release();
    VEL_TRY_COMPARE(gates.added.load(), 1);
    f.events.send(folderA, changes);
    QVERIFY(!watcher.hasWatchStarted() && !watcher.hasPendingReport());
    gates.after[0].release();
    gates.letGo(1); // the add made again, if any
    QVERIFY(reports.wait(TestSupport::hangGuardMs));
    QCOMPARE(reports.first().first().toString(), folderA);
    QVERIFY(watcher.hasWatchStarted());
    QCOMPARE(f.hub.watchCount(), 1);
}

void TestFolderWatcher::removedFolderIsReportedOnceAndItsWatchEnds()
{
    Fixture f;
    auto removed = f.watcher(folderA);
    auto alsoRemoved = f.watcher(folderA);
    auto other = f.watcher(folderB);
    QSignalSpy spy(removed.get(), &DirectoryWatcher::folderChanged);
    f.events.send(folderA, {ChangeKind::FolderRemoved, ChangeKind::WatchEnded});
    QVERIFY(!removed->isWatching() && !alsoRemoved->isWatching());
    QVERIFY(alsoRemoved->hasPendingReport());
    QCOMPARE(f.hub.watchCount(), 1);
    QVERIFY(spy.wait(TestSupport::hangGuardMs));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), folderA);

    // The others go on; stopping after the end removes nothing twice.
    QSignalSpy otherSpy(other.get(), &DirectoryWatcher::folderChanged);
    f.events.send(folderB, {ChangeKind::Entries});
    QVERIFY(otherSpy.wait(TestSupport::hangGuardMs));
    removed->stop();
    alsoRemoved.reset();
    QCOMPARE(f.events.removals(), 0);
    // A folder made again under the name can be watched again.
    QVERIFY(removed->watch(folderA));
    VEL_TRY_VERIFY(removed->hasWatchStarted());
    QCOMPARE(f.events.watchCount(), 2);
}

void TestFolderWatcher::watchingAnotherFolderDropsThePendingReport()
{
    Fixture f;
    auto watcher = f.watcher(folderA);
    f.events.send(folderA, {ChangeKind::Entries});
    QVERIFY(watcher->hasPendingReport());
    QVERIFY(watcher->watch(folderB));
    QVERIFY(!watcher->hasPendingReport());
    QCOMPARE(f.events.watchOf(folderA), -1);
    VEL_TRY_VERIFY(watcher->hasWatchStarted());
    QSignalSpy spy(watcher.get(), &DirectoryWatcher::folderChanged);
    f.events.send(folderB, {ChangeKind::Entries});
    QVERIFY(spy.wait(TestSupport::hangGuardMs));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), folderB);
}

void TestFolderWatcher::kernelWatchesShareOneDescriptor()
{
    TestSupport::TempTree tree;
    QStringList folders;
    for (int i = 0; i < 20; ++i)
        folders << tree.folder(QStringLiteral("f%1").arg(i));
    const int before = openDescriptors();
    {
        Platform::InotifyFolderEvents events;
        FolderWatchHub hub(events);
        NotificationCenter center;
        std::vector<std::unique_ptr<DirectoryWatcher>> watchers;
        // Far more watchers than the 128 queues a user may open.
        for (int i = 0; i < 200; ++i) {
            watchers.push_back(std::make_unique<DirectoryWatcher>(
                hub, center, [] { return std::chrono::steady_clock::now(); }));
            QVERIFY(watchers.back()->watch(folders.at(i % folders.size())));
        }
        VEL_TRY_VERIFY(
            std::ranges::all_of(watchers, [](const auto &w) { return w->hasWatchStarted(); }));
        QCOMPARE(openDescriptors(), before + 1);
        QCOMPARE(hub.watchCount(), 20);

        QSignalSpy spy(watchers.at(7).get(), &DirectoryWatcher::folderChanged);
        tree.file(QStringLiteral("f7/new.txt"));
        QVERIFY(spy.wait(TestSupport::hangGuardMs));
        QCOMPARE(spy.first().first().toString(), folders.at(7));
    }
    // The queue closes when the last add that used it is done.
    VEL_TRY_COMPARE(openDescriptors(), before);
}

VEL_TEST_MAIN_CORE(TestFolderWatcher)
#include "test_folder_watcher.moc"
