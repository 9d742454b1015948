// The window's file operations off the main thread: one batch at a time, progress after
// half a second, a cancel that loses nothing, and a disk that stopped answering holding
// up only the batches that write there.

#include "core/file_operation_queue.h"

#include "file_ops_fixture.h"
#include "testsupport/hang_guard.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace Core;
using namespace std::chrono_literals;
using Kind = FileOperationQueue::Kind;

namespace {

// Work that runs only when the test says so, and a clock the test moves.
struct Manual
{
    struct Job
    {
        QPointer<QObject> context;
        std::function<void()> work;
        std::function<void()> done;
    };
    QList<Job> jobs;
    FileOperationQueue::Clock::time_point now{};

    FileOperationQueue::Runner runner()
    {
        return [this](const WorkShare &, QObject *context, std::function<void()> work,
                      std::function<void()> done, std::function<void()>) {
            jobs.append({context, std::move(work), std::move(done)});
            return true;
        };
    }
    std::function<FileOperationQueue::Clock::time_point()> clock()
    {
        return [this] { return now; };
    }
    // Runs the oldest job to its end.
    void finishOne()
    {
        const Job job = jobs.takeFirst();
        job.work();
        if (job.context)
            job.done();
    }
};

// A gate that batches wait at until the test opens it; shared, so that a batch still
// waiting when the test ends finds it there.
struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> waiting{0};

    void pass()
    {
        ++waiting;
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void openUp()
    {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

} // namespace

class TestFileOperationQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One batch at a time, in order; each one's progress shows only after it has run for
    // half a second, counted from its own start.
    void runsOneBatchAtATimeAndShowsProgressLate()
    {
        Manual manual;
        FileOperationQueue queue(manual.runner(), manual.clock());
        QStringList order;
        const auto batch = [&](Kind kind, const QString &name) {
            return FileOperationQueue::Batch{
                kind,
                [&order, name](OperationProgress &) { order << name + QStringLiteral(" work"); },
                [&order, name] { order << name + QStringLiteral(" done"); },
                {}};
        };
        queue.enqueue(batch(Kind::Copy, QStringLiteral("a")));
        queue.enqueue(batch(Kind::Trash, QStringLiteral("b")));
        QCOMPARE(manual.jobs.size(), 1);
        QCOMPARE(queue.waitingCount(), 1);
        QCOMPARE(queue.runningKind(), std::optional(Kind::Copy));
        QVERIFY(!queue.showsProgress(manual.now + 499ms));
        QVERIFY(queue.showsProgress(manual.now + 500ms));

        manual.now += 2s;
        manual.finishOne();
        QCOMPARE(queue.runningKind(), std::optional(Kind::Trash));
        QVERIFY(!queue.showsProgress(manual.now + 499ms));
        QVERIFY(queue.showsProgress(manual.now + 500ms));
        manual.finishOne();
        QVERIFY(!queue.isBusy());
        QVERIFY(!queue.showsProgress(manual.now + 1h));
        QCOMPARE(order, (QStringList{QStringLiteral("a work"), QStringLiteral("a done"),
                                     QStringLiteral("b work"), QStringLiteral("b done")}));
    }

    // Cancel reaches the running batch's progress once; later batches start afresh.
    void cancelReachesTheRunningBatchOnly()
    {
        Manual manual;
        FileOperationQueue queue(manual.runner(), manual.clock());
        QList<bool> seen;
        const auto batch = FileOperationQueue::Batch{
            Kind::Delete, [&seen](OperationProgress &p) { seen << p.isCancelled(); }, {}, {}};
        queue.enqueue(batch);
        queue.enqueue(batch);
        QSignalSpy changed(&queue, &FileOperationQueue::changed);
        queue.cancel();
        queue.cancel();
        QCOMPARE(changed.size(), 1);
        QVERIFY(queue.progress().cancelled);
        manual.finishOne();
        manual.finishOne();
        QCOMPARE(seen, (QList<bool>{true, false}));
    }

    void progressText_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<OperationProgress::Snapshot>("progress");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fraction");
        QTest::newRow("copy, by bytes")
            << Kind::Copy << OperationProgress::Snapshot{1, 3, 1'500'000, 6'000'000, false}
            << QStringLiteral("Copying 2 of 3 items — 1.5 MB of 6.0 MB") << 0.25;
        QTest::newRow("trash, by items")
            << Kind::Trash << OperationProgress::Snapshot{3, 4, 0, 0, false}
            << QStringLiteral("Moving 4 of 4 items to the Trash") << 0.75;
        QTest::newRow("all done counts no further item")
            << Kind::Delete << OperationProgress::Snapshot{2, 2, 0, 0, false}
            << QStringLiteral("Deleting 2 of 2 items") << 1.0;
        QTest::newRow("one item") << Kind::Copy << OperationProgress::Snapshot{0, 1, 0, 0, false}
                                  << QStringLiteral("Copying 1 item") << 0.0;
        QTest::newRow("one item, done")
            << Kind::Trash << OperationProgress::Snapshot{1, 1, 0, 0, false}
            << QStringLiteral("Moving 1 item to the Trash") << 1.0;
        QTest::newRow("stopping") << Kind::Move << OperationProgress::Snapshot{0, 2, 0, 0, true}
                                  << QStringLiteral("Stopping…") << 0.0;
    }
    void progressText()
    {
        QFETCH(Kind, kind);
        QFETCH(OperationProgress::Snapshot, progress);
        QFETCH(QString, text);
        QFETCH(double, fraction);
        QCOMPARE(FileOperationQueue::progressText(kind, progress), text);
        QCOMPARE(FileOperationQueue::progressFraction(progress), fraction);
    }

    // The application's runner: the work on a worker, the rest on this one.
    void workRunnerWorksElsewhere()
    {
        FileOperationQueue queue(FileOperationQueue::workRunner(),
                                 [] { return FileOperationQueue::Clock::now(); });
        QThread *worker = nullptr;
        QThread *finisher = nullptr;
        queue.enqueue({Kind::Copy,
                       [&](OperationProgress &) { worker = QThread::currentThread(); },
                       [&] { finisher = QThread::currentThread(); },
                       {}});
        VEL_TRY_VERIFY(!queue.isBusy());
        QVERIFY(worker && worker != QThread::currentThread());
        QCOMPARE(finisher, QThread::currentThread());
    }

    // A window closes while its copy is stuck on a disk that stopped answering: the queue
    // goes at once and the batch, cancelled, runs on with what it holds; the work object
    // counts it as running, so the end of the process knows not to free what it uses.
    void aQueueGoesWithoutWaitingForItsStuckBatch()
    {
        auto gate = std::make_shared<Gate>();
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        bool answered = false;
        Work work(WorkLimits{}, [](const QString &) { return std::uint64_t(1); });
        auto *queue = new FileOperationQueue(FileOperationQueue::workRunner(work),
                                             [] { return FileOperationQueue::Clock::now(); });
        queue->enqueue({Kind::Copy,
                        [gate, cancelled](OperationProgress &progress) {
                            gate->pass();
                            *cancelled = progress.isCancelled();
                        },
                        [&answered] { answered = true; }, QStringLiteral("/hung/folder")});
        VEL_TRY_COMPARE(gate->waiting.load(), 1);
        delete queue;
        QVERIFY(work.busy());
        gate->openUp();
        VEL_TRY_VERIFY(!work.busy());
        QVERIFY(cancelled->load());
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }

    // Batches writing to a disk whose threads and queue are taken by stuck work: that one
    // fails at once, naming where it writes, and the next batch, for another disk, runs.
    void aBatchForAFullDiskIsRefusedAndTheNextRuns()
    {
        auto gate = std::make_shared<Gate>();
        Work work(WorkLimits{.threadsPerDevice = 1, .queuedPerDevice = 1}, [](const QString &path) {
            return std::uint64_t(path.startsWith(QStringLiteral("/hung")) ? 1 : 2);
        });
        const auto stuck = [gate] { gate->pass(); };
        QVERIFY(work.run(WorkShare::disk(QStringLiteral("/hung/a")), stuck));
        QVERIFY(work.run(WorkShare::disk(QStringLiteral("/hung/b")), stuck));
        VEL_TRY_COMPARE(gate->waiting.load(), 1);

        FileOperationQueue queue(FileOperationQueue::workRunner(work),
                                 [] { return FileOperationQueue::Clock::now(); });
        QStringList order;
        queue.enqueue(
            {Kind::Move, [&order](OperationProgress &) { order << QStringLiteral("hung"); },
             [&order] { order << QStringLiteral("hung done"); }, QStringLiteral("/hung/into")});
        queue.enqueue(
            {Kind::Copy, [&order](OperationProgress &) { order << QStringLiteral("healthy"); },
             [&order] { order << QStringLiteral("healthy done"); }, QStringLiteral("/home/into")});
        VEL_TRY_VERIFY(!queue.isBusy());
        QCOMPARE(order, (QStringList{QStringLiteral("hung done"), QStringLiteral("healthy"),
                                     QStringLiteral("healthy done")}));
        QVERIFY2(queue.failures().summary.contains(QStringLiteral("into")),
                 qPrintable(queue.failures().summary));
        gate->openUp();
        VEL_TRY_VERIFY(!work.busy());
    }

    // Bytes and items are counted as a copy goes; the counts end equal to the totals.
    void copyCountsItemsAndBytes()
    {
        FileOpsFixture f;
        f.tree.file(QStringLiteral("src/a"), QByteArray(3000, 'a'));
        f.tree.file(QStringLiteral("src/dir/b"), QByteArray(5000, 'b'));
        f.tree.folder(QStringLiteral("dst"));
        OperationProgress progress;
        const auto outcome = f.ops.copyItems(
            {f.tree.path(QStringLiteral("src/a")), f.tree.path(QStringLiteral("src/dir"))},
            f.tree.path(QStringLiteral("dst")), &progress);
        QCOMPARE(outcome.done.size(), 2);
        QCOMPARE(progress.snapshot(), (OperationProgress::Snapshot{2, 2, 8000, 8000, false}));
    }

    // Cancelled while the second of three files is copied: the first copy stays, the
    // second leaves nothing behind, the third is not tried, every source stays, and a
    // cancel is no failure (no beep).
    void cancelledCopyLosesNothing()
    {
        FileOpsFixture f;
        const QStringList sources{f.tree.file(QStringLiteral("one"), "1"),
                                  f.tree.file(QStringLiteral("two"), QByteArray(1 << 20, '2')),
                                  f.tree.file(QStringLiteral("three"), "3")};
        const QString destination = f.tree.folder(QStringLiteral("dst"));
        OperationProgress progress;
        f.fileSystem.setBeforeCall([&](Platform::FileSystemCall call, const QString &path) {
            if (call == Platform::FileSystemCall::CopyFile && path == sources[1])
                progress.cancel();
        });
        const auto outcome = f.ops.copyItems(sources, destination, &progress);
        QVERIFY(outcome.cancelled);
        QVERIFY(!outcome.hasFailures());
        QCOMPARE(outcome.done, QStringList{f.tree.path(QStringLiteral("dst/one"))});
        QCOMPARE(
            QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{QStringLiteral("one")});
        for (const QString &source : sources)
            QVERIFY(QFileInfo::exists(source));
    }

    // A move across file systems cancelled during its copy keeps its source whole and
    // leaves no partial copy.
    void cancelledMoveAcrossDevicesKeepsTheSource()
    {
        FileOpsFixture f;
        const QString folder = f.tree.folder(QStringLiteral("photos"));
        f.tree.file(QStringLiteral("photos/a.jpg"), QByteArray(1 << 20, 'a'));
        f.tree.file(QStringLiteral("photos/b.jpg"), QByteArray(1 << 20, 'b'));
        const QString destination = f.tree.folder(QStringLiteral("elsewhere"));
        f.fileSystem.setRenameBetweenFoldersError(EXDEV);
        OperationProgress progress;
        f.fileSystem.setBeforeCall([&](Platform::FileSystemCall call, const QString &path) {
            if (call == Platform::FileSystemCall::CopyFile &&
                path.endsWith(QStringLiteral("b.jpg")))
                progress.cancel();
        });
        const auto outcome = f.ops.moveItems({folder}, destination, &progress);
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.done.isEmpty() && !outcome.hasFailures());
        QCOMPARE(f.tree.read(QStringLiteral("photos/a.jpg")).size(), 1 << 20);
        QCOMPARE(f.tree.read(QStringLiteral("photos/b.jpg")).size(), 1 << 20);
        QVERIFY(QDir(destination).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
        QCOMPARE(f.posts, 0);
    }

    // Trashing stops after the item under way; the rest stay where they are.
    void cancelledTrashStopsAfterTheCurrentItem()
    {
        FileOpsFixture f;
        const QStringList items{f.tree.file(QStringLiteral("a"), "a"),
                                f.tree.file(QStringLiteral("b"), "b"),
                                f.tree.file(QStringLiteral("c"), "c")};
        // The second item is under way when the cancel comes.
        OperationProgress progress;
        struct CancellingTrash final : Platform::Trash
        {
            Platform::Trash &inner;
            OperationProgress &progress;
            QString cancelAt;
            CancellingTrash(Platform::Trash &t, OperationProgress &p, QString at)
                : inner(t), progress(p), cancelAt(std::move(at))
            {
            }
            Platform::TrashOutcome moveToTrash(const QString &path) override
            {
                if (path == cancelAt)
                    progress.cancel();
                return inner.moveToTrash(path);
            }
            Platform::Result<void> putBack(const QString &trashed, const QString &former) override
            {
                return inner.putBack(trashed, former);
            }
            std::optional<QString> originalPath(const QString &trashed) override
            {
                return inner.originalPath(trashed);
            }
        } trash(f.trash, progress, items[1]);
        FileOps ops({f.fileSystem, trash});
        const auto outcome = ops.trashItems(items, &progress);
        QVERIFY(outcome.cancelled);
        QCOMPARE(outcome.done.size(), 2);
        QVERIFY(!QFileInfo::exists(items[1]));
        QVERIFY(QFileInfo::exists(items[2]));
        QCOMPARE(progress.snapshot().itemsDone, 2);
    }
};

VEL_TEST_MAIN_CORE(TestFileOperationQueue)
#include "test_file_operation_queue.moc"
