#include "core/background_saver.h"

#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QTemporaryDir>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

using Core::BackgroundSaver;
using Core::Result;

namespace {

using namespace std::chrono_literals;

// A write that holds on until the test lets it go, and keeps what it wrote, on which
// thread, and how many writes ran at once.
struct HeldWrites
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    QList<QByteArray> written;
    QList<QThread *> threads;
    int running = 0;
    int mostAtOnce = 0;
    std::atomic<int> entered{0};
    bool failing = false;

    BackgroundSaver::Write write()
    {
        return [this](const QByteArray &content) -> Result<void> {
            std::unique_lock lock(mutex);
            mostAtOnce = std::max(mostAtOnce, ++running);
            ++entered;
            opened.wait(lock, [this] { return open; });
            written.append(content);
            threads.append(QThread::currentThread());
            --running;
            if (failing)
                return Core::fail(QStringLiteral("disk full"), ENOSPC);
            return {};
        };
    }
    void letGo()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

} // namespace

class TestBackgroundSaver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesOffTheMainThreadWhileTheWindowGoesOn();
    void aBurstCostsOneWriteAndTheNewestLands();
    void aSaverGoingWaitsForNothingAndItsContentStillLands();
    void aSaverMadeAgainWritesAfterTheOneThatWent();
    void aFailedWriteIsReportedToEveryContentItTook();
};

// The write holds on as a flush under disk pressure does; the main thread's events go
// on meanwhile.
void TestBackgroundSaver::writesOffTheMainThreadWhileTheWindowGoesOn()
{
    HeldWrites writes;
    BackgroundSaver saver(writes.write(), this);
    bool done = false;
    saver.save("one", [&](const Result<void> &written) { done = bool(written); });
    VEL_TRY_COMPARE(writes.entered.load(), 1);
    bool ticked = false;
    QTimer::singleShot(0, this, [&] { ticked = true; });
    VEL_TRY_VERIFY(ticked);
    QVERIFY(saver.isSaving());

    writes.letGo();
    QVERIFY(saver.waitUntilSaved());
    QVERIFY(!saver.isSaving());
    QCOMPARE(writes.written, QList<QByteArray>{"one"});
    QVERIFY(writes.threads.first() != QThread::currentThread());
    // The result comes back on the main thread.
    VEL_TRY_VERIFY(done);
}

// Contents handed over while a write runs replace each other: the newest is written
// next, and never beside the one under way.
void TestBackgroundSaver::aBurstCostsOneWriteAndTheNewestLands()
{
    HeldWrites writes;
    BackgroundSaver saver(writes.write(), this);
    QList<QByteArray> told;
    const auto tell = [&](const QByteArray &name) {
        return [&told, name](const Result<void> &written) {
            QVERIFY(QThread::currentThread() == QCoreApplication::instance()->thread());
            if (written)
                told.append(name);
        };
    };
    saver.save("1", tell("1"));
    VEL_TRY_COMPARE(writes.entered.load(), 1);
    saver.save("2", tell("2"));
    saver.save("3", tell("3"));
    saver.save("4", tell("4"));
    writes.letGo();
    QVERIFY(saver.waitUntilSaved());
    QCOMPARE(writes.written, (QList<QByteArray>{"1", "4"}));
    QCOMPARE(writes.mostAtOnce, 1);
    VEL_TRY_COMPARE(told, (QList<QByteArray>{"1", "2", "3", "4"}));

    // The next burst starts a write again.
    saver.save("5");
    QVERIFY(saver.waitUntilSaved());
    QCOMPARE(writes.written.last(), QByteArray("5"));
}

// The store that owns a saver goes while its write hangs on the disk: it waits for
// nothing, and the write under way and the newer content behind it land once the disk
// answers.
void TestBackgroundSaver::aSaverGoingWaitsForNothingAndItsContentStillLands()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings"));
    HeldWrites writes;
    bool told = false;
    {
        const TestSupport::Watchdog guard("a saver going while its write hangs");
        BackgroundSaver saver(writes.write(), this, path);
        saver.save("under way");
        VEL_TRY_COMPARE(writes.entered.load(), 1);
        saver.save("newest", [&](const Result<void> &) { told = true; });
    }
    QCOMPARE(writes.entered.load(), 1);
    writes.letGo();
    QVERIFY(BackgroundSaver::waitForWrites(path));
    QCOMPARE(writes.written, (QList<QByteArray>{"under way", "newest"}));
    // Its owner went: nobody is told.
    QCoreApplication::processEvents();
    QVERIFY(!told);
}

// A store made again on the file while the write of the one before still hangs takes
// its turn: never two writes of the file at once, and the newest content lands last.
void TestBackgroundSaver::aSaverMadeAgainWritesAfterTheOneThatWent()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings"));
    HeldWrites writes;
    {
        BackgroundSaver saver(writes.write(), this, path);
        saver.save("under way");
        VEL_TRY_COMPARE(writes.entered.load(), 1);
        saver.save("replaced");
    }
    BackgroundSaver again(writes.write(), this, path);
    again.save("made again");
    writes.letGo();
    QVERIFY(again.waitUntilSaved());
    QCOMPARE(writes.written, (QList<QByteArray>{"under way", "made again"}));
    QCOMPARE(writes.mostAtOnce, 1);
}

void TestBackgroundSaver::aFailedWriteIsReportedToEveryContentItTook()
{
    HeldWrites writes;
    writes.failing = true;
    BackgroundSaver saver(writes.write(), this);
    int failures = 0;
    const auto count = [&](const Result<void> &written) {
        if (!written && written.error().code == ENOSPC)
            ++failures;
    };
    saver.save("a", count);
    VEL_TRY_COMPARE(writes.entered.load(), 1);
    saver.save("b", count);
    writes.letGo();
    const Result<void> waited = saver.waitUntilSaved();
    QVERIFY(!waited);
    QCOMPARE(waited.error().code, ENOSPC);
    VEL_TRY_COMPARE(failures, 2);
}

VEL_TEST_MAIN_CORE(TestBackgroundSaver)
#include "test_background_saver.moc"
