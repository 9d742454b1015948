#include "core/parallel_ranges.h"

#include "testsupport/test_main.h"

#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <vector>

class TestParallelRanges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyIndexReadOnce_data();
    void everyIndexReadOnce();
    void callsFromEveryPoolThreadFinish();
};

namespace {

// How often each index of [0, count) was read; a slice outside it reads nothing, so
// the missing reads show it.
std::vector<int> readCounts(qsizetype count)
{
    std::vector<std::atomic<int>> reads(static_cast<size_t>(count));
    Core::inParallelRanges(count, [&](qsizetype begin, qsizetype end) {
        if (begin < 0 || end > count)
            return;
        for (qsizetype i = begin; i < end; ++i)
            ++reads[static_cast<size_t>(i)];
    });
    return {reads.begin(), reads.end()};
}

} // namespace

void TestParallelRanges::everyIndexReadOnce_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("small, on the caller") << qsizetype(5);
    QTest::newRow("just under the split") << qsizetype(8191);
    QTest::newRow("split in slices") << qsizetype(100'003);
}

void TestParallelRanges::everyIndexReadOnce()
{
    QFETCH(qsizetype, count);
    const std::vector<int> reads = readCounts(count);
    QCOMPARE(std::count(reads.begin(), reads.end(), 1), ptrdiff_t(count));
}

void TestParallelRanges::callsFromEveryPoolThreadFinish()
{
    // Every pool thread busy with a call of its own: none can wait for a helper that
    // never gets a thread.
    QThreadPool *pool = &Core::backgroundPool();
    std::vector<QFuture<bool>> calls;
    for (int i = 0; i < pool->maxThreadCount() * 2; ++i)
        calls.push_back(QtConcurrent::run(pool, [] {
            const std::vector<int> reads = readCounts(50'000);
            return std::all_of(reads.begin(), reads.end(), [](int n) { return n == 1; });
        }));
    for (QFuture<bool> &call : calls)
        QVERIFY(call.result());
}

VEL_TEST_MAIN(TestParallelRanges)
#include "test_parallel_ranges.moc"
