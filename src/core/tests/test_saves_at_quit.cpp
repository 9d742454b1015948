// Quitting is for good in a process, so these cases have a test program of their own.
#include "core/background_saver.h"
#include "platform/last_writes.h"

#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

using Core::BackgroundSaver;
using Core::Result;

namespace {

using namespace std::chrono_literals;

// A disk that does not answer: each write holds on until the test lets it go, and is
// only kept in memory.
struct UnansweringDisk
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    QList<QByteArray> written;
    std::atomic<int> entered{0};

    BackgroundSaver::Write write()
    {
        return [this](const QByteArray &content) -> Result<void> {
            std::unique_lock lock(mutex);
            ++entered;
            opened.wait(lock, [this] { return open; });
            written.append(content);
            return {};
        };
    }
    void answer()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    QList<QByteArray> writtenSoFar()
    {
        std::lock_guard lock(mutex);
        return written;
    }
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSavesAtQuit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quittingWaitsForNoDiskAndTheNewestContentLands();
    void aSaverGoingAtQuitHandsOverWhatItDidNotWrite();
};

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
