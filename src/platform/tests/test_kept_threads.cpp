#include "platform/kept_threads.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QSemaphore>
#include <QThreadPool>

namespace {

int threadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

class TestKeptThreads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void thePoolMakesItsThreadsOnceAndKeepsThem();
};

// Work handed over from the main thread (a Git status, a save, a shell's start) finds its
// threads made: the main thread never makes one for it, however long it was idle.
void TestKeptThreads::thePoolMakesItsThreadsOnceAndKeepsThem()
{
    const int before = threadsOfThisProcess();
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    Platform::keepThreadsMadeOffTheCaller(pool);
    QCOMPARE(pool.expiryTimeout(), -1);
    VEL_TRY_COMPARE(threadsOfThisProcess(), before + 3);
    VEL_TRY_COMPARE(pool.activeThreadCount(), 0);

    QSemaphore held;
    for (int i = 0; i < 3; ++i)
        pool.start([&held] { held.acquire(); });
    VEL_TRY_COMPARE(pool.activeThreadCount(), 3);
    QCOMPARE(threadsOfThisProcess(), before + 3);
    held.release(3);
    pool.waitForDone();
}

VEL_TEST_MAIN_CORE(TestKeptThreads)
#include "test_kept_threads.moc"
