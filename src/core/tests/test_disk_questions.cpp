#include "core/background_pool.h"

#include "core/disk_questions.h"
#include "core/path_presence.h"
#include "platform/fake_file_system.h"
#include "platform/path_codec.h"
#include "testsupport/hang_guard.h"
#include "testsupport/held_patience.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <sys/stat.h>

#include <QAbstractEventDispatcher>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

using PresenceKind = Core::PathPresence::Kind;

// A mount whose server stopped answering: every status call below "/mnt/hung" waits
// until the test lets it go. It is device 1 of its work object; every other path lies on
// device 2.
struct StalledMount
{
    QSemaphore release;
    std::atomic<int> stuck = 0;
    Core::Work work;

    StalledMount(Platform::FakeFileSystem &fileSystem, Core::WorkLimits limits)
        : work(limits, [](const QString &path) -> std::uint64_t {
              return path.startsWith(u"/mnt/hung"_s) ? 1 : 2;
          })
    {
        fileSystem.setBeforeCall([this](Platform::FileSystemCall call, const QString &path) {
            if (call != Platform::FileSystemCall::Status || !path.startsWith(u"/mnt/hung"_s))
                return;
            ++stuck;
            // Bounded only so that a fault fails the test instead of hanging it.
            (void)release.tryAcquire(1, TestSupport::hangGuardMs);
        });
    }
    // The questions use the file system, which the test owns: every one ends first.
    ~StalledMount()
    {
        release.release(1000);
        while (work.busy())
            QThread::yieldCurrentThread();
    }
};

std::function<PresenceKind(const QString &)> kindsIn(Platform::FileSystem &fileSystem)
{
    return [&fileSystem](const QString &path) {
        const auto status = fileSystem.status(path, Platform::Links::Follow);
        if (!status)
            return PresenceKind::Missing;
        return status->isDirectory() ? PresenceKind::Folder : PresenceKind::Other;
    };
}

// A batch that waits for all its answers, however long.
std::function<void()> waitForEveryAnswer(QObject *, std::function<void()>)
{
    return {};
}

// The timers running on this thread for `asker`, its children and the event dispatcher's
// own objects (where a timer made for a later call lives).
qsizetype runningTimers(QObject &asker)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QList<QObject *> objects = asker.findChildren<QObject *>();
    objects += dispatcher->findChildren<QObject *>();
    objects.append(&asker);
    qsizetype running = 0;
    for (QObject *object : std::as_const(objects))
        running += dispatcher->registeredTimers(object).size();
    return running;
}

// A healthy folder "a" beside a hung mount whose device has one thread, asked by `asker`.
struct OneThreadedHungMount
{
    TestSupport::TempTree healthy;
    Platform::FakeFileSystem fileSystem;
    StalledMount mount{fileSystem, Core::WorkLimits{.threadsPerDevice = 1}};
    const Core::DiskQuestionRunner run = Core::diskQuestionsOnWork(mount.work);
    QObject asker;

    OneThreadedHungMount() { healthy.folder(u"a"_s); }
};

} // namespace

class TestDiskQuestions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aPathOnAMountThatHangsIsLeftOutInTime();
    void aHungDeviceHoldsOnlyItsOwnQuestions();
    void aPathThatHangsLeavesTheOthersOfItsBatch();
    void anAnsweredBatchLeavesNoTimerRunning();
    void theDiskIsAskedByTheNamesOwnBytes();
};

// The start asks whether its saved folders are there: a status call that never returns
// (a mount that stopped answering) costs the caller the limit, not the start, and the
// paths that answered are answered.
void TestDiskQuestions::aPathOnAMountThatHangsIsLeftOutInTime()
{
    struct Mount
    {
        std::mutex mutex;
        std::condition_variable answers;
        bool hung = true;
    };
    auto mount = std::make_shared<Mount>();
    const auto isFolder = [mount](const QString &path) {
        if (path.startsWith(u"/net/"_s)) {
            std::unique_lock lock(mount->mutex);
            mount->answers.wait(lock, [&] { return !mount->hung; });
        }
        return path.endsWith(u"/folder"_s);
    };
    const QStringList paths{u"/home/folder"_s, u"/net/folder"_s, u"/home/file"_s};
    const QHash<QString, bool> answered = Core::foldersAmong(paths, 300ms, isFolder);
    QVERIFY(!answered.contains(u"/net/folder"_s));
    for (auto it = answered.cbegin(); it != answered.cend(); ++it)
        QCOMPARE(it.value(), it.key() == u"/home/folder"_s);

    // Once the mount answers, so does the question; it comes back as soon as all have.
    {
        const std::lock_guard lock(mount->mutex);
        mount->hung = false;
    }
    mount->answers.notify_all();
    const QHash<QString, bool> all = Core::foldersAmong(paths, 60s, isFolder);
    QCOMPARE(all,
             (QHash<QString, bool>{
                 {u"/home/folder"_s, true}, {u"/net/folder"_s, true}, {u"/home/file"_s, false}}));
}

// Questions about paths on a mount that hangs, asked one batch each from many views,
// take that device's threads and queue; past the bound they are not answered at once
// rather than pile up. Another disk's batch is answered whole meanwhile, a missing path
// as missing.
void TestDiskQuestions::aHungDeviceHoldsOnlyItsOwnQuestions()
{
    TestSupport::TempTree healthy;
    healthy.folder(u"a"_s);
    healthy.file(u"f"_s, "f");
    Platform::FakeFileSystem fileSystem;
    StalledMount mount(fileSystem, Core::WorkLimits{.threadsPerDevice = 2, .queuedPerDevice = 4});
    const Core::DiskQuestionRunner run = Core::diskQuestionsOnWork(mount.work);
    QObject asker;
    QList<QHash<QString, PresenceKind>> hungAnswers;
    for (int i = 0; i < 18; ++i)
        Core::askEachPath<PresenceKind>(
            run, &asker, {u"/mnt/hung/%1"_s.arg(i)}, kindsIn(fileSystem),
            [&hungAnswers](const QHash<QString, PresenceKind> &kinds) {
                hungAnswers.append(kinds);
            },
            &waitForEveryAnswer);
    VEL_TRY_COMPARE(mount.stuck.load(), 2);
    // Two run and four wait; the other twelve were refused and said so at once.
    QCOMPARE(hungAnswers.size(), 12);
    QVERIFY(std::all_of(hungAnswers.cbegin(), hungAnswers.cend(),
                        [](const auto &kinds) { return kinds.isEmpty(); }));

    std::optional<QHash<QString, PresenceKind>> healthyAnswer;
    const QStringList paths{healthy.path(u"a"_s), healthy.path(u"f"_s), healthy.path(u"gone"_s)};
    Core::askEachPath<PresenceKind>(
        run, &asker, paths, kindsIn(fileSystem),
        [&healthyAnswer](const QHash<QString, PresenceKind> &kinds) { healthyAnswer = kinds; },
        &waitForEveryAnswer);
    VEL_TRY_VERIFY(healthyAnswer);
    QCOMPARE(*healthyAnswer, (QHash<QString, PresenceKind>{{paths[0], PresenceKind::Folder},
                                                           {paths[1], PresenceKind::Other},
                                                           {paths[2], PresenceKind::Missing}}));
    QCOMPARE(mount.stuck.load(), 2);
    QCOMPARE(hungAnswers.size(), 12);

    mount.release.release(1000);
    VEL_TRY_COMPARE(hungAnswers.size(), 18);
    for (const auto &kinds : std::as_const(hungAnswers).mid(12))
        QCOMPARE(kinds.values(), QList<PresenceKind>{PresenceKind::Missing});
}

// One batch with a path on a mount that hangs: once the batch stops waiting, the others
// are handed over without it, and its late answer changes nothing.
void TestDiskQuestions::aPathThatHangsLeavesTheOthersOfItsBatch()
{
    OneThreadedHungMount f;
    TestSupport::TempTree &healthy = f.healthy;
    StalledMount &mount = f.mount;
    QObject &asker = f.asker;
    std::function<void()> giveUp;
    QList<QHash<QString, PresenceKind>> answers;
    const QStringList paths{u"/mnt/hung/a"_s, healthy.path(u"a"_s), healthy.path(u"gone"_s)};
    Core::askEachPath<PresenceKind>(
        f.run, &asker, paths, kindsIn(f.fileSystem),
        [&answers](const QHash<QString, PresenceKind> &kinds) { answers.append(kinds); },
        TestSupport::heldPatience(&giveUp));
    QVERIFY(giveUp);
    // The healthy disk's one thread takes its work in order: once this answers, so have
    // the batch's healthy paths.
    bool behind = false;
    QVERIFY(mount.work.run(
        Core::WorkShare::disk(healthy.root()), &asker, [] {}, [&behind] { behind = true; }));
    VEL_TRY_VERIFY(behind);
    // The hung disk's thread runs apart from the healthy one: it may come to its call later.
    VEL_TRY_COMPARE(mount.stuck.load(), 1);
    QVERIFY(answers.isEmpty());

    giveUp();
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), (QHash<QString, PresenceKind>{{paths[1], PresenceKind::Folder},
                                                            {paths[2], PresenceKind::Missing}}));
    mount.release.release(1000);
    VEL_TRY_VERIFY(!mount.work.busy());
    QCoreApplication::processEvents();
    QCOMPARE(answers.size(), 1);
}

// A folder whose name is not UTF-8 is there, and a file is no folder.
void TestDiskQuestions::theDiskIsAskedByTheNamesOwnBytes()
{
    TestSupport::TempTree tree;
    const QString odd = tree.root() + u'/' + Platform::PathCodec::decode("caf\xe9");
    QCOMPARE(::mkdir(Platform::PathCodec::encode(odd).constData(), 0700), 0);
    const QString file = tree.file(u"a.txt"_s, "a");
    const QString gone = tree.path(u"gone"_s);
    QCOMPARE(Core::foldersAmong({odd, file, gone}, 60s),
             (QHash<QString, bool>{{odd, true}, {file, false}, {gone, false}}));
    QCOMPARE(Core::PathPresence::probeDisk(odd), PresenceKind::Folder);
    QCOMPARE(Core::PathPresence::probeDisk(file), PresenceKind::Other);
    QCOMPARE(Core::PathPresence::probeDisk(gone), PresenceKind::Missing);
}

// Every batch waits a while for its slowest answer: once all are in, or once it stops
// waiting for a path that hangs, nothing of it is left waiting on the main thread.
void TestDiskQuestions::anAnsweredBatchLeavesNoTimerRunning()
{
    OneThreadedHungMount f;
    TestSupport::TempTree &healthy = f.healthy;
    QObject &asker = f.asker;
    const qsizetype before = runningTimers(asker);

    std::optional<QHash<QString, PresenceKind>> answered;
    Core::askEachPath<PresenceKind>(
        f.run, &asker, {healthy.path(u"a"_s)}, kindsIn(f.fileSystem),
        [&answered](const QHash<QString, PresenceKind> &kinds) { answered = kinds; },
        Core::diskPatience(24h));
    VEL_TRY_VERIFY(answered);
    QCOMPARE(answered->size(), 1);
    QCOMPARE(runningTimers(asker), before);

    // Without patience, the batch gives up on the hung path at the next turn of the loop.
    answered.reset();
    Core::askEachPath<PresenceKind>(
        f.run, &asker, {u"/mnt/hung/a"_s}, kindsIn(f.fileSystem),
        [&answered](const QHash<QString, PresenceKind> &kinds) { answered = kinds; },
        Core::diskPatience(0ms));
    VEL_TRY_VERIFY(answered);
    QVERIFY(answered->isEmpty());
    QCOMPARE(runningTimers(asker), before);
}

VEL_TEST_MAIN(TestDiskQuestions)
#include "test_disk_questions.moc"
