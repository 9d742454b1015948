#include "core/stoppable_sort.h"

#include "testsupport/test_main.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>
#include <vector>

using Core::sortUnlessStopped;

namespace {

// Keys with many repeats, each with its place before sorting, so that stability shows.
std::vector<std::pair<int, int>> shuffledItems(int count)
{
    QRandomGenerator random(count);
    std::vector<std::pair<int, int>> items;
    for (int i = 0; i < count; ++i)
        items.emplace_back(int(random.bounded(count / 4 + 1)), i);
    return items;
}

bool byKey(const std::pair<int, int> &a, const std::pair<int, int> &b)
{
    return a.first < b.first;
}

} // namespace

class TestStoppableSort : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sortsAsAStableSort_data();
    void sortsAsAStableSort();
    void aStopEndsItWithinAPiece();
};

void TestStoppableSort::sortsAsAStableSort_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("nothing") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("less than a piece") << 6;
    QTest::newRow("a piece") << 7;
    QTest::newRow("a piece and one") << 8;
    QTest::newRow("pieces not a power of two") << 100;
    QTest::newRow("many pieces") << 5000;
}

void TestStoppableSort::sortsAsAStableSort()
{
    QFETCH(int, count);
    std::vector<std::pair<int, int>> items = shuffledItems(count);
    std::vector<std::pair<int, int>> expected = items;
    std::stable_sort(expected.begin(), expected.end(), byKey);
    QVERIFY(sortUnlessStopped(items, byKey, {}, 7));
    QVERIFY(items == expected);
}

// A stop asked for in the middle of a sort of a quarter of a million items ends it after a
// piece at most, not after the whole sort.
void TestStoppableSort::aStopEndsItWithinAPiece()
{
    std::vector<std::pair<int, int>> items = shuffledItems(1 << 18);
    std::stop_source stop;
    qint64 comparisons = 0;
    const auto counted = [&](const std::pair<int, int> &a, const std::pair<int, int> &b) {
        if (++comparisons == 1000)
            stop.request_stop();
        return byKey(a, b);
    };
    QVERIFY(!sortUnlessStopped(items, counted, stop.get_token()));
    // One piece of 16,384 items costs some 230,000 comparisons; the whole sort about
    // 4,700,000.
    QVERIFY2(comparisons < 500000, qPrintable(QString::number(comparisons)));

    std::stop_source never;
    comparisons = 0;
    QVERIFY(sortUnlessStopped(items, byKey, never.get_token()));
    QVERIFY(std::is_sorted(items.begin(), items.end(), byKey));
}

VEL_TEST_MAIN_CORE(TestStoppableSort)
#include "test_stoppable_sort.moc"
