// Quitting is for good in a process, so these cases have a test program of their own.
#include "core/background_saver.h"
#include "platform/last_writes.h"

#include "testsupport/start_read.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using Core::BackgroundSaver;
using Core::Result;

namespace {

using namespace std::chrono_literals;

// A disk that does not answer: each write holds on until the test lets it go, and is
// only kept in memory. The writes hold what they use: a saver's write may still run
// after the test's disk is gone.
struct UnansweringDisk
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        QList<QByteArray> written;
        std::atomic<int> entered{0};
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    std::atomic<int> &entered = state->entered;

    BackgroundSaver::Write write()
    {
        return [state = state](const QByteArray &content) -> Result<void> {
            std::unique_lock lock(state->mutex);
            ++state->entered;
            state->opened.wait(lock, [&state] { return state->open; });
            state->written.append(content);
            return {};
        };
    }
    void answer()
    {
        {
            std::lock_guard lock(state->mutex);
            state->open = true;
        }
        state->opened.notify_all();
    }
    QList<QByteArray> writtenSoFar()
    {
        std::lock_guard lock(state->mutex);
        return state->written;
    }
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A disk that holds each write until the test lets it go, then writes the file.
BackgroundSaver::Write heldFileWrite(UnansweringDisk &disk, const QString &path)
{
    return [path, inMemory = disk.write()](const QByteArray &content) -> Result<void> {
        (void)inMemory(content);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return Core::fail(QStringLiteral("cannot write"));
        return {};
    };
}

} // namespace

class TestSavesAtQuit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aStartReadsAFileOnlyOnceTheQuittingRunsWriteOfItIsIn();
    void aStartWaitsForNoFileWithNothingLeftToWrite();
    void quittingWaitsForNoDiskAndTheNewestContentLands();
    void aSaverGoingAtQuitHandsOverWhatItDidNotWrite();
};

// The run quits while its write of the settings is held by the disk: a start meanwhile
// reads the file once that write is in, and reads the new content, rather than the
// older one that it would then save over. The lock goes with the write, long before the
// process ends.
void TestSavesAtQuit::aStartReadsAFileOnlyOnceTheQuittingRunsWriteOfItIsIn()
{
    Platform::holdLastWrites();
    const auto quitEnds = qScopeGuard([] { BackgroundSaver::quittingEnded(); });
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    UnansweringDisk disk;
    BackgroundSaver saver(heldFileWrite(disk, path), this, path);
    saver.save("new");
    VEL_TRY_COMPARE(disk.entered.load(), 1);
    {
        const TestSupport::Watchdog guard("quitting with a write held by the disk");
        BackgroundSaver::quitting();
    }

    TestSupport::StartRead held(path);
    VEL_TRY_VERIFY(held.isDoneOrWaiting());
    disk.answer();
    const TestSupport::Watchdog guard("a start's read of a file the quitting run writes");
    QCOMPARE(held.content(), QByteArray("new"));
    VEL_TRY_VERIFY(!saver.isSaving());
    TestSupport::StartRead after(path);
    QCOMPARE(after.content(), QByteArray("new"));
}

// Quitting with the settings written and another file's write still held: a start
// reads the written file at once, while the process goes on.
void TestSavesAtQuit::aStartWaitsForNoFileWithNothingLeftToWrite()
{
    Platform::holdLastWrites();
    const auto quitEnds = qScopeGuard([] { BackgroundSaver::quittingEnded(); });
    const QTemporaryDir folder;
    const QString written = folder.filePath(QStringLiteral("settings.json"));
    const QString stuck = folder.filePath(QStringLiteral("directories.json"));
    UnansweringDisk answering;
    answering.answer();
    BackgroundSaver done(heldFileWrite(answering, written), this, written);
    done.save("written");
    QVERIFY(done.waitUntilSaved());
    UnansweringDisk hung;
    BackgroundSaver held(heldFileWrite(hung, stuck), this, stuck);
    held.save("held");
    VEL_TRY_COMPARE(hung.entered.load(), 1);
    BackgroundSaver::quitting();
    {
        const TestSupport::Watchdog guard("a start's read of a file with nothing to write");
        TestSupport::StartRead read(written);
        QCOMPARE(read.content(), QByteArray("written"));
    }
    hung.answer();
    VEL_TRY_VERIFY(!held.isSaving());
}

// A write is stuck on the disk and newer content waits behind it, and the store of
// another file went earlier while its write hung: quitting returns at once, and the
// newest content of each lands whole, by a writer of its own, once the application lets
// the writers go.
void TestSavesAtQuit::quittingWaitsForNoDiskAndTheNewestContentLands()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    const QString gone = folder.filePath(QStringLiteral("directories.json"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    UnansweringDisk disk;
    {
        BackgroundSaver going(disk.write(), this, gone);
        going.save("went before quit");
        VEL_TRY_COMPARE(disk.entered.load(), 1);
    }
    BackgroundSaver saver(disk.write(), this, path);
    saver.save("stuck");
    VEL_TRY_COMPARE(disk.entered.load(), 2);
    saver.save("newest");

    BackgroundSaver::quitting();
    {
        const TestSupport::Watchdog guard("quitting with a write stuck on the disk");
        QVERIFY(BackgroundSaver::handOverAtQuit());
    }
    // Nothing lands while the application may still write the file itself.
    QCOMPARE(contentOf(path), QByteArray("old"));
    QVERIFY(!QFile::exists(gone));

    Platform::letLastWritesStart();
    VEL_TRY_COMPARE(contentOf(path), QByteArray("newest"));
    VEL_TRY_COMPARE(contentOf(gone), QByteArray("went before quit"));
    constexpr QFileDevice::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("directories.json"), QStringLiteral("settings.json")}));

    // The savers' own threads write nothing more once their content was handed over.
    disk.answer();
    VEL_TRY_VERIFY(!saver.isSaving());
    VEL_TRY_COMPARE(disk.writtenSoFar().size(), 2);
    QList<QByteArray> written = disk.writtenSoFar();
    std::sort(written.begin(), written.end());
    QCOMPARE(written, (QList<QByteArray>{"stuck", "went before quit"}));
}

// The store that owns a saver goes as the application ends: what its saver did not
// write is handed over rather than waited for, and content saved after a hand-over
// follows it. The writers are let go already, as in the application's last steps.
void TestSavesAtQuit::aSaverGoingAtQuitHandsOverWhatItDidNotWrite()
{
    BackgroundSaver::quitting();
    Platform::letLastWritesStart();
    const QTemporaryDir folder;
    const QString going = folder.filePath(QStringLiteral("directories.json"));
    const QString kept = folder.filePath(QStringLiteral("remote.json"));
    UnansweringDisk disk;
    {
        const TestSupport::Watchdog guard("a saver going with a write stuck on the disk");
        BackgroundSaver saver(disk.write(), this, going);
        saver.save("directories");
        VEL_TRY_COMPARE(disk.entered.load(), 1);
    }
    VEL_TRY_COMPARE(contentOf(going), QByteArray("directories"));

    BackgroundSaver saver(disk.write(), this, kept);
    saver.save("first");
    VEL_TRY_COMPARE(disk.entered.load(), 2);
    QVERIFY(BackgroundSaver::handOverAtQuit());
    saver.save("second");
    VEL_TRY_COMPARE(contentOf(kept), QByteArray("second"));
    disk.answer();
    VEL_TRY_VERIFY(!saver.isSaving());
}

VEL_TEST_MAIN_CORE(TestSavesAtQuit)
#include "test_saves_at_quit.moc"
