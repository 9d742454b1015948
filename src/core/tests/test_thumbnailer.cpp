// The thumbnail cache: keys, one generation per file version and size, failures
// remembered, the bounds on what it keeps, and a disk that stopped answering holding up
// only its own files.

#include "core/thumbnailer.h"

#include "core/work.h"

#include "testsupport/test_main.h"

#include <QMutex>
#include <QSignalSpy>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace Core;
using namespace Qt::StringLiterals;

namespace {

// A maker that counts its calls and makes a picture for every path but "/broken".
struct CountingMaker
{
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    Thumbnailer::Maker maker() const
    {
        return [calls = calls](const QString &path, int edge) -> std::optional<QImage> {
            ++*calls;
            if (path == u"/broken")
                return std::nullopt;
            QImage image(edge, edge, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        };
    }
};

} // namespace

class TestThumbnailer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cacheKeys_data();
    void cacheKeys();
    void makesEachKeyOnceAtTwicePointSize();
    void failureIsRemembered();
    void keepsAtMostTheCountLimit();
    void aHungDiskHoldsUpOnlyItsOwnFiles();
    void keepsAtMostTheByteLimit();
};

void TestThumbnailer::cacheKeys_data()
{
    QTest::addColumn<std::optional<double>>("seconds");
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("key");
    QTest::newRow("fractional time")
        << std::optional(700000000.5) << 32.0 << u"/tmp/a.txt|700000000.5|32"_s;
    QTest::newRow("whole seconds keep .0")
        << std::optional(700000000.0) << 64.0 << u"/tmp/a.txt|700000000.0|64"_s;
    QTest::newRow("no date") << std::optional<double>() << 240.9 << u"/tmp/a.txt|0.0|240"_s;
}

void TestThumbnailer::cacheKeys()
{
    QFETCH(std::optional<double>, seconds);
    QFETCH(double, size);
    QFETCH(QString, key);
    QCOMPARE(Thumbnailer::cacheKey(u"/tmp/a.txt"_s, seconds, size), key);
}

void TestThumbnailer::makesEachKeyOnceAtTwicePointSize()
{
    CountingMaker counting;
    Thumbnailer thumbnailer(counting.maker(), 2);
    QSignalSpy finished(&thumbnailer, &Thumbnailer::thumbnailFinished);
    // The same key asked twice while under way, and a second size of the same file.
    thumbnailer.request(u"/a|1.0|32"_s, u"/a"_s, 32);
    thumbnailer.request(u"/a|1.0|32"_s, u"/a"_s, 32);
    thumbnailer.request(u"/a|1.0|240"_s, u"/a"_s, 240);
    VEL_TRY_COMPARE(finished.size(), 2);
    QCOMPARE(counting.calls->load(), 2);
    QCOMPARE(thumbnailer.image(u"/a|1.0|32"_s)->size(), QSize(64, 64));
    QCOMPARE(thumbnailer.image(u"/a|1.0|240"_s)->size(), QSize(480, 480));
    // Made once: asking again keeps the kept picture.
    thumbnailer.request(u"/a|1.0|32"_s, u"/a"_s, 32);
    QCOMPARE(thumbnailer.pending(), 0);
    QCOMPARE(counting.calls->load(), 2);
    QCOMPARE(finished.size(), 2);
}

void TestThumbnailer::failureIsRemembered()
{
    CountingMaker counting;
    Thumbnailer thumbnailer(counting.maker(), 2);
    QSignalSpy finished(&thumbnailer, &Thumbnailer::thumbnailFinished);
    thumbnailer.request(u"/broken|0.0|64"_s, u"/broken"_s, 64);
    QVERIFY(!thumbnailer.hasFailed(u"/broken|0.0|64"_s)); // not known yet
    VEL_TRY_COMPARE(finished.size(), 1);
    QVERIFY(thumbnailer.hasFailed(u"/broken|0.0|64"_s));
    QVERIFY(!thumbnailer.image(u"/broken|0.0|64"_s));
    thumbnailer.request(u"/broken|0.0|64"_s, u"/broken"_s, 64);
    QCOMPARE(thumbnailer.pending(), 0);
    QCOMPARE(counting.calls->load(), 1);
}

void TestThumbnailer::keepsAtMostTheCountLimit()
{
    CountingMaker counting;
    Thumbnailer thumbnailer(counting.maker(), 4);
    QSignalSpy finished(&thumbnailer, &Thumbnailer::thumbnailFinished);
    const int total = Thumbnailer::countLimit + 10;
    // Asked in batches the queue can hold, as a view scrolling through a folder would.
    for (int start = 0; start < total; start += Thumbnailer::queueLimit) {
        for (int i = start; i < std::min(total, start + Thumbnailer::queueLimit); ++i)
            thumbnailer.request(u"/f%1|0.0|8"_s.arg(i), u"/f%1"_s.arg(i), 8);
        VEL_TRY_COMPARE(finished.size(), std::min(total, start + Thumbnailer::queueLimit));
    }
    QCOMPARE(thumbnailer.count(), Thumbnailer::countLimit);
    // The least recently made went first: ten of the first batch, whichever of its
    // pictures the threads happened to finish first.
    int keptOfFirstBatch = 0;
    for (int i = 0; i < Thumbnailer::queueLimit; ++i)
        keptOfFirstBatch += thumbnailer.image(u"/f%1|0.0|8"_s.arg(i)).has_value() ? 1 : 0;
    QCOMPARE(keptOfFirstBatch, Thumbnailer::queueLimit - 10);
    QVERIFY(thumbnailer.image(u"/f%1|0.0|8"_s.arg(total - 1)));
}

// Files on a disk that stopped answering, more than the thumbnailer makes at once, then a
// file on another disk: that one is made while the others hang, and they come once the
// disk answers; the thumbnailer goes without waiting for them.
void TestThumbnailer::aHungDiskHoldsUpOnlyItsOwnFiles()
{
    struct Hung
    {
        std::mutex mutex;
        std::condition_variable answered;
        bool released = false;
        std::atomic<int> waiting{0};
    };
    auto hung = std::make_shared<Hung>();
    CountingMaker counting;
    const auto maker = [hung, made = counting.maker()](const QString &path, int edge) {
        if (path.startsWith(u"/hung/")) {
            ++hung->waiting;
            std::unique_lock lock(hung->mutex);
            hung->answered.wait(lock, [&] { return hung->released; });
        }
        return made(path, edge);
    };
    Work work({}, [](const QString &path) { return std::uint64_t(path.startsWith(u"/hung/")); });
    auto thumbnailer = std::make_unique<Thumbnailer>(maker, 1, nullptr, &work);
    QSignalSpy finished(thumbnailer.get(), &Thumbnailer::thumbnailFinished);
    thumbnailer->request(u"/hung/a|0.0|32"_s, u"/hung/a"_s, 32);
    thumbnailer->request(u"/hung/b|0.0|32"_s, u"/hung/b"_s, 32);
    thumbnailer->request(u"/home/c|0.0|32"_s, u"/home/c"_s, 32);
    VEL_TRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), u"/home/c|0.0|32"_s);
    // The hung file's thread may start after the healthy one has answered; the second
    // hung file waits for the first, so one at most.
    VEL_TRY_COMPARE(hung->waiting.load(), 1);

    {
        const std::lock_guard lock(hung->mutex);
        hung->released = true;
    }
    hung->answered.notify_all();
    VEL_TRY_COMPARE(finished.size(), 3);
    QVERIFY(thumbnailer->image(u"/hung/b|0.0|32"_s));

    {
        const std::lock_guard lock(hung->mutex);
        hung->released = false;
    }
    thumbnailer->request(u"/hung/d|0.0|32"_s, u"/hung/d"_s, 32);
    VEL_TRY_COMPARE(hung->waiting.load(), 3);
    thumbnailer.reset();
    {
        const std::lock_guard lock(hung->mutex);
        hung->released = true;
    }
    hung->answered.notify_all();
    VEL_TRY_VERIFY(!work.busy());
}

// Large pictures: the bytes run out long before the count does.
void TestThumbnailer::keepsAtMostTheByteLimit()
{
    CountingMaker counting;
    Thumbnailer thumbnailer(counting.maker(), 4);
    QSignalSpy finished(&thumbnailer, &Thumbnailer::thumbnailFinished);
    constexpr double size = 256; // 512 pixels square, a megabyte each
    const qint64 pictureBytes =
        qint64(size * Thumbnailer::pixelsPerPoint) * qint64(size * Thumbnailer::pixelsPerPoint) * 4;
    const int total = int(Thumbnailer::byteLimit / pictureBytes) + 10;
    QVERIFY(total <= Thumbnailer::queueLimit);
    for (int i = 0; i < total; ++i)
        thumbnailer.request(u"/big%1|0.0|256"_s.arg(i), u"/big%1"_s.arg(i), size);
    VEL_TRY_COMPARE(finished.size(), total);
    QVERIFY2(thumbnailer.bytes() <= Thumbnailer::byteLimit,
             qPrintable(QString::number(thumbnailer.bytes())));
    QCOMPARE(thumbnailer.count(), int(Thumbnailer::byteLimit / pictureBytes));
    QVERIFY(thumbnailer.image(qvariant_cast<QString>(finished.last().at(0))));
}

VEL_TEST_MAIN_CORE(TestThumbnailer)
#include "test_thumbnailer.moc"
