#include "core/parallel_ranges.h"

#include "testsupport/test_main.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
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
    // Every worker busy with a call of its own: none can wait for a helper that never
    // gets a thread.
    const int calls = 2 * std::max(2, QThread::idealThreadCount());
    auto whole = std::make_shared<std::atomic<int>>(0);
    auto ended = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < calls; ++i)
        QVERIFY(Core::Work::shared().run(Core::WorkShare::cpu(), [whole, ended] {
            const std::vector<int> reads = readCounts(50'000);
            if (std::all_of(reads.begin(), reads.end(), [](int n) { return n == 1; }))
                ++*whole;
            ++*ended;
        }));
    VEL_TRY_COMPARE(ended->load(), calls);
    QCOMPARE(whole->load(), calls);
}

VEL_TEST_MAIN(TestParallelRanges)
#include "test_parallel_ranges.moc"
