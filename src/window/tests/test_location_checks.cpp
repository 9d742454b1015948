// The locations that later starts and other programs ask to show are checked off the
// main thread, within a time limit: a mount that never answers holds up neither the
// window nor the requests after it.

#include "window/location_checks.h"

#include "platform/fake_file_system.h"

#include "testsupport/hang_guard.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>

using namespace Window;
using namespace Qt::StringLiterals;

namespace {

// A mount whose server hangs, as a FUSE mount's can: every status call below its folder
// blocks until the test lets it go.
// It is a device of its own; every other path lies on another.
struct HungMount
{
    QString folder = u"/mnt/hung"_s;
    QSemaphore release;
    std::atomic<int> returned = 0;
    std::atomic<int> othersAnswered = 0;
    Core::Work work;

    explicit HungMount(Platform::FakeFileSystem &fileSystem, Core::WorkLimits limits = {})
        : work(limits, [](const QString &path) -> std::uint64_t {
              return path.startsWith(u"/mnt/hung"_s) ? 1 : 2;
          })
    {
        fileSystem.setBeforeCall([this](Platform::FileSystemCall call, const QString &path) {
            if (call != Platform::FileSystemCall::Status)
                return;
            if (!path.startsWith(folder)) {
                ++othersAnswered;
                return;
            }
            // Bounded only so that a fault fails the test instead of hanging it.
            (void)release.tryAcquire(1, TestSupport::hangGuardMs);
            ++returned;
        });
    }
    // Lets every call go, and waits until every check has ended: the checks use the
    // file system, which the test owns.
    ~HungMount()
    {
        release.release(1000);
        while (work.busy())
            QThread::yieldCurrentThread();
    }
};

QString uri(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

class TestLocationChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aHungMountIsNotReachableWhenTheTimeIsUp();
    void theDiskIsNotWaitedForLongerThanItTakes();
    void checksStuckOnAHungMountDoNotPileUp();
    void aHungMountLeavesRequestsForOtherDisks();
    void aHungLocationLeavesTheOthersOfItsRequest();
};

// The request is answered when the time is up although the disk never answered, with
// the location on the hung mount and the one after it not reachable; the main thread
// went on meanwhile, and a later request was answered from the disk.
void TestLocationChecks::aHungMountIsNotReachableWhenTheTimeIsUp()
{
    TestSupport::TempTree tree;
    const QString file = tree.file(u"docs/a.txt"_s, "a");
    Platform::FakeFileSystem fileSystem;
    HungMount hung(fileSystem);
    LocationChecks checks(fileSystem, std::chrono::milliseconds(300), {}, nullptr, hung.work);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(5);

    QList<App::ShowPlan> first;
    checks.plan({Platform::ShowRequest::Kind::ShowItems, {u"file:///mnt/hung/f"_s, uri(file)}},
                [&first](const App::ShowPlan &plan) { first.append(plan); });
    std::optional<App::ShowPlan> later;
    checks.plan({Platform::ShowRequest::Kind::ShowItems, {uri(file)}},
                [&later](const App::ShowPlan &plan) { later = plan; });
    VEL_TRY_VERIFY(later);
    QCOMPARE(later->tabs, (QList<App::ShowTab>{{tree.path(u"docs"_s), {file}}}));

    VEL_TRY_COMPARE(first.size(), 1);
    QCOMPARE(hung.returned.load(), 0);
    QVERIFY(ticks > 0);
    QCOMPARE(first.first().notReachable, QStringList{u"/mnt/hung/f"_s});

    // Once the mount answers, the request is not answered a second time.
    hung.release.release();
    VEL_TRY_COMPARE(hung.returned.load(), 1);
    VEL_TRY_VERIFY(!hung.work.busy());
    QTest::qWait(0);
    QCOMPARE(first.size(), 1);
}

// A disk that answers is not waited for beyond its answer: the limit here is an hour.
void TestLocationChecks::theDiskIsNotWaitedForLongerThanItTakes()
{
    TestSupport::TempTree tree;
    const QString docs = tree.folder(u"docs"_s);
    Platform::FakeFileSystem fileSystem;
    LocationChecks checks(fileSystem, std::chrono::hours(1), {});
    std::optional<App::ShowPlan> plan;
    checks.plan({Platform::ShowRequest::Kind::ShowFolders, {uri(docs), uri(tree.path(u"gone"_s))}},
                [&plan](const App::ShowPlan &made) { plan = made; });
    VEL_TRY_VERIFY(plan);
    QCOMPARE(plan->tabs, (QList<App::ShowTab>{{docs, {}}}));
    QCOMPARE(plan->missing, QStringList{tree.path(u"gone"_s)});
}

// Requests that all wait for a hung mount hold a few threads; past what its queue
// holds, a request is answered at once instead of queueing for ever.
void TestLocationChecks::checksStuckOnAHungMountDoNotPileUp()
{
    Platform::FakeFileSystem fileSystem;
    HungMount hung(fileSystem, {.threadsPerDevice = 4, .queuedPerDevice = 60});
    LocationChecks checks(fileSystem, std::chrono::hours(1), {}, nullptr, hung.work);
    QList<App::ShowPlan> answered;
    constexpr int requests = 70;
    for (int i = 0; i < requests; ++i)
        checks.plan({Platform::ShowRequest::Kind::ShowFolders, {u"file:///mnt/hung/f%1"_s.arg(i)}},
                    [&answered](const App::ShowPlan &plan) { answered.append(plan); });
    VEL_TRY_COMPARE(answered.size(), 6);
    for (const App::ShowPlan &plan : std::as_const(answered))
        QCOMPARE(plan.refusal, App::ShowPlan::Refusal::NotReachable);
    hung.release.release(requests);
    VEL_TRY_COMPARE(answered.size(), requests);
}

// Requests for more locations on a hung mount than it has threads, each its own: a
// request for a file on another disk is still answered from the disk, long before the
// time limit.
void TestLocationChecks::aHungMountLeavesRequestsForOtherDisks()
{
    TestSupport::TempTree tree;
    const QString file = tree.file(u"docs/a.txt"_s, "a");
    Platform::FakeFileSystem fileSystem;
    HungMount hung(fileSystem);
    LocationChecks checks(fileSystem, std::chrono::hours(1), {}, nullptr, hung.work);
    for (int i = 0; i < 100; ++i)
        checks.plan({Platform::ShowRequest::Kind::ShowItems, {u"file:///mnt/hung/f%1"_s.arg(i)}},
                    [](const App::ShowPlan &) { QFAIL("a hung location was answered"); });
    std::optional<App::ShowPlan> healthy;
    checks.plan({Platform::ShowRequest::Kind::ShowItems, {uri(file)}},
                [&healthy](const App::ShowPlan &plan) { healthy = plan; });
    VEL_TRY_VERIFY(healthy);
    QCOMPARE(healthy->tabs, (QList<App::ShowTab>{{tree.path(u"docs"_s), {file}}}));
    QCOMPARE(hung.returned.load(), 0);
}

// One location of a request on a hung mount: the request's other locations, one there
// and one missing, are asked meanwhile, and each is reported as what it is.
void TestLocationChecks::aHungLocationLeavesTheOthersOfItsRequest()
{
    TestSupport::TempTree tree;
    const QString file = tree.file(u"docs/a.txt"_s, "a");
    const QString gone = tree.path(u"docs/gone.txt"_s);
    Platform::FakeFileSystem fileSystem;
    HungMount hung(fileSystem);
    LocationChecks checks(fileSystem, std::chrono::hours(1), {}, nullptr, hung.work);
    std::optional<App::ShowPlan> plan;
    checks.plan(
        {Platform::ShowRequest::Kind::ShowItems, {u"file:///mnt/hung/f"_s, uri(file), uri(gone)}},
        [&plan](const App::ShowPlan &made) { plan = made; });
    VEL_TRY_VERIFY(hung.othersAnswered.load() >= 2);
    QCOMPARE(hung.returned.load(), 0);
    QVERIFY(!plan);
    // The hung one answers at last that it is gone.
    fileSystem.failCall(Platform::FileSystemCall::Status, u"/mnt/hung/f"_s, ENOENT);
    hung.release.release();
    VEL_TRY_VERIFY(plan);
    QCOMPARE(plan->tabs, (QList<App::ShowTab>{{tree.path(u"docs"_s), {file}}}));
    QCOMPARE(plan->missing, (QStringList{u"/mnt/hung/f"_s, gone}));
    QVERIFY(plan->notReachable.isEmpty());
}

VEL_TEST_MAIN_CORE(TestLocationChecks)
#include "test_location_checks.moc"
