/*
 * Checks RepaintPacer, which sets how long a change waits before it is painted. A burst of output
 * is painted about once a frame, while a change after a quiet spell paints at once. paintsFor
 * drives the pacer as a view would over a list of change times. It counts the paints and the
 * longest any change waited. frameForRefreshRate is checked for how a display rate becomes a frame
 * length, with a fallback for missing or implausible rates.
 */
#include "terminal/repaint_pacer.h"

#include "testsupport/test_main.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace Terminal;
using namespace std::chrono_literals;

// Lets QTest carry a vector of change times as a data column.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

using Clock = RepaintPacer::Clock;

struct Paints
{
    int count = 0;
    // The longest a change waited for the paint that showed it.
    Clock::duration longestWait{};
};

// A view as the terminal widget drives its pacer: a change starts the one timer unless
// it runs; a zero delay paints at once; the timer's end paints what gathered.
Paints paintsFor(const std::vector<int> &changesAtMs)
{
    RepaintPacer pacer;
    const Clock::time_point start{1h};
    std::optional<Clock::time_point> timerEnd;
    std::optional<Clock::time_point> oldestWaiting;
    Paints paints;
    const auto paint = [&](Clock::time_point now) {
        pacer.painted(now);
        ++paints.count;
        // The wait is measured from the oldest change still unpainted, so a change that joined a
        // pending paint late doesn't hide the longer wait.
        paints.longestWait = std::max(paints.longestWait, now - *oldestWaiting);
        oldestWaiting.reset();
        timerEnd.reset();
    };
    for (const int at : changesAtMs) {
        const Clock::time_point now = start + std::chrono::milliseconds(at);
        // A timer due at or before this change fires first, at its own end time rather than at
        // now.
        if (timerEnd && *timerEnd <= now)
            paint(*timerEnd);
        // Only the first change after a paint sets the start of the wait.
        if (!oldestWaiting)
            oldestWaiting = now;
        // Changes while the timer runs only join the pending paint; the pacer is not asked again.
        if (timerEnd)
            continue;
        const Clock::duration delay = pacer.delayForChange(now);
        if (delay == Clock::duration::zero())
            paint(now);
        else
            timerEnd = now + delay;
    }
    // A timer still pending after the last change fires at its end.
    if (timerEnd)
        paint(*timerEnd);
    return paints;
}

std::vector<int> everyMillisecond(int from, int count)
{
    std::vector<int> times;
    for (int at = from; at < from + count; ++at)
        times.push_back(at);
    return times;
}

} // namespace

class TestRepaintPacer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changesArePaintedOncePerFrame_data();
    void changesArePaintedOncePerFrame();
    void frameFollowsTheRefreshRate_data();
    void frameFollowsTheRefreshRate();
};

void TestRepaintPacer::changesArePaintedOncePerFrame_data()
{
    QTest::addColumn<std::vector<int>>("changes");
    QTest::addColumn<int>("paints");
    QTest::addColumn<int>("longestWaitMs");
    QTest::newRow("a change after a quiet spell paints at once")
        << std::vector<int>{0, 500} << 2 << 0;
    // The change at 0 ms paints at once. The change at 5 ms must wait out the frame, 11 more ms,
    // so the longest wait is 11.
    QTest::newRow("a change soon after a paint waits for the rest of the frame")
        << std::vector<int>{0, 5} << 2 << 11;
    // The first change paints at once; after that, one paint per frame of about 16.7 ms over the
    // second gives 61 paints, and no change waits longer than a frame.
    QTest::newRow("output every millisecond for a second paints once a frame")
        << everyMillisecond(0, 1000) << 61 << 16;
    // The burst ends at 99 ms. The change at 400 ms follows a quiet spell, so it paints at once
    // and adds one paint but no wait.
    QTest::newRow("typing between bursts echoes at once") << [] {
        std::vector<int> times = everyMillisecond(0, 100);
        times.push_back(400);
        return times;
    }() << 8 << 16;
}

void TestRepaintPacer::changesArePaintedOncePerFrame()
{
    QFETCH(std::vector<int>, changes);
    QFETCH(int, paints);
    QFETCH(int, longestWaitMs);
    const Paints result = paintsFor(changes);
    QCOMPARE(result.count, paints);
    QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(result.longestWait).count(),
             longestWaitMs);
}

void TestRepaintPacer::frameFollowsTheRefreshRate_data()
{
    QTest::addColumn<double>("hertz");
    QTest::addColumn<int>("frameMicroseconds");
    // 1/60 s truncates to 16666 µs. The fallback for no rate, a made-up rate or NaN is 16667 µs.
    QTest::newRow("60 Hz") << 60.0 << 16666;
    QTest::newRow("144 Hz") << 144.0 << 6944;
    QTest::newRow("no rate told") << 0.0 << 16667;
    QTest::newRow("a made-up rate") << 100000.0 << 16667;
    QTest::newRow("not a number") << std::nan("") << 16667;
}

void TestRepaintPacer::frameFollowsTheRefreshRate()
{
    QFETCH(double, hertz);
    QFETCH(int, frameMicroseconds);
    QCOMPARE(std::chrono::duration_cast<std::chrono::microseconds>(
                 RepaintPacer::frameForRefreshRate(hertz))
                 .count(),
             frameMicroseconds);
}

VEL_TEST_MAIN_CORE(TestRepaintPacer)
#include "test_repaint_pacer.moc"
