#include "core/folder_watcher.h"
#include "core/notification_center.h"
#include "core/notification_names.h"

#include "testsupport/fake_clock.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QSignalSpy>

using namespace Core;
using namespace std::chrono_literals;

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Feeds events to a WatchBurst at the given offsets and returns when reports happen,
// as offsets from the start, firing each report at its due time.
QList<qint64> reportTimes(const QList<qint64> &eventOffsets, qint64 until)
{
    TestSupport::FakeClock clock;
    const auto start = clock.now();
    WatchBurst burst;
    bool pending = false;
    WatchBurst::TimePoint due = start;
    QList<qint64> reports;
    qsizetype next = 0;
    for (qint64 t = 0; t <= until; ++t) {
        const auto now = start + std::chrono::milliseconds(t);
        while (next < eventOffsets.size() && eventOffsets[next] == t) {
            due = burst.eventArrived(now);
            pending = true;
            ++next;
        }
        if (pending && due <= now) {
            reports << t;
            pending = false;
            burst.reported();
        }
    }
    return reports;
}

} // namespace

class TestFolderWatcher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void burstTiming_data();
    void burstTiming();
    void reportsEntryChangesOfTheWatchedFolder();
    void contentChangesAreNotReported();
    void watchingAnotherFolderDropsThePendingReport();
    void missingFolderLeavesTheWatcherIdle();
    void descriptorsAreClosedExactly();
};

void TestFolderWatcher::burstTiming_data()
{
    QTest::addColumn<QList<qint64>>("events");
    QTest::addColumn<QList<qint64>>("reports");
    QTest::newRow("one event") << QList<qint64>{0} << QList<qint64>{200};
    QTest::newRow("two events 150 ms apart") << QList<qint64>{0, 150} << QList<qint64>{350};
    QList<qint64> steady;
    for (qint64 t = 0; t <= 2000; t += 100)
        steady << t;
    // Every 0.1 s for two seconds: a report 0.6 s into each burst; the next event
    // begins a new burst.
    QTest::newRow("events every 100 ms for two seconds")
        << steady << QList<qint64>{600, 1300, 2000};
    QTest::newRow("a quiet end reports 0.2 s after the last event")
        << QList<qint64>{0, 100, 200} << QList<qint64>{400};
    QTest::newRow("late event in an unreported burst goes at once")
        << QList<qint64>{0, 100, 610} << QList<qint64>{300, 810};
}

void TestFolderWatcher::burstTiming()
{
    QFETCH(QList<qint64>, events);
    QTEST(reportTimes(events, 5000), "reports");

    TestSupport::FakeClock clock;
    WatchBurst burst;
    burst.eventArrived(clock.now());
    clock.advance(650ms);
    QCOMPARE(burst.eventArrived(clock.now()), clock.now());
}

void TestFolderWatcher::reportsEntryChangesOfTheWatchedFolder()
{
    TestSupport::TempTree tree;
    const QString folder = tree.folder(QStringLiteral("watched"));
    DirectoryWatcher watcher;
    QObject context;
    QStringList posted;
    NotificationCenter::defaultCenter().observe(
        Names::tessalineWatchedFolderChanged, &context,
        [&](const Notification &n) { posted << n.object.toString(); });
    watcher.watch(folder + QStringLiteral("/"));
    QCOMPARE(watcher.watchedPath(), folder);
    QSignalSpy spy(&watcher, &DirectoryWatcher::folderChanged);
    tree.file(QStringLiteral("watched/new.txt"));
    tree.file(QStringLiteral("watched/second.txt"));
    QVERIFY(spy.wait(3000));
    QCOMPARE(spy.count(), 1); // one burst, one report
    QCOMPARE(posted, QStringList{folder});

    QVERIFY(QFile::rename(tree.path(QStringLiteral("watched/new.txt")),
                          tree.path(QStringLiteral("watched/renamed.txt"))));
    QVERIFY(spy.wait(3000));
}

void TestFolderWatcher::contentChangesAreNotReported()
{
    TestSupport::TempTree tree;
    const QString file = tree.file(QStringLiteral("w/existing.txt"), "a");
    DirectoryWatcher watcher;
    watcher.watch(tree.path(QStringLiteral("w")));
    QSignalSpy spy(&watcher, &DirectoryWatcher::folderChanged);
    QFile f(file);
    QVERIFY(f.open(QIODevice::Append));
    f.write("more");
    f.close();
    QVERIFY(!spy.wait(500));
}

void TestFolderWatcher::watchingAnotherFolderDropsThePendingReport()
{
    TestSupport::TempTree tree;
    tree.folder(QStringLiteral("a"));
    tree.folder(QStringLiteral("b"));
    DirectoryWatcher watcher;
    QSignalSpy spy(&watcher, &DirectoryWatcher::folderChanged);
    watcher.watch(tree.path(QStringLiteral("a")));
    tree.file(QStringLiteral("a/x"));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.hasPendingReport(), 2000);
    watcher.watch(tree.path(QStringLiteral("b")));
    QVERIFY(!watcher.hasPendingReport());
    tree.file(QStringLiteral("a/y"));
    tree.file(QStringLiteral("b/z"));
    QVERIFY(spy.wait(3000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), tree.path(QStringLiteral("b")));
}

void TestFolderWatcher::missingFolderLeavesTheWatcherIdle()
{
    TestSupport::TempTree tree;
    DirectoryWatcher watcher;
    watcher.watch(tree.path(QStringLiteral("a")));
    QVERIFY(!watcher.isWatching());
    QVERIFY(watcher.watchedPath().isEmpty());
    watcher.watch(tree.file(QStringLiteral("plain-file")));
    QVERIFY(!watcher.isWatching());
}

void TestFolderWatcher::descriptorsAreClosedExactly()
{
    TestSupport::TempTree tree;
    const QString a = tree.folder(QStringLiteral("a"));
    const QString b = tree.folder(QStringLiteral("b"));
    const int before = openDescriptors();
    {
        DirectoryWatcher watcher;
        for (int i = 0; i < 50; ++i)
            watcher.watch(i % 2 ? a : b);
        QCOMPARE(openDescriptors(), before + 1);
        watcher.stop();
        QCOMPARE(openDescriptors(), before);

        watcher.watch(a);
        watcher.watch(b);
        QSignalSpy spy(&watcher, &DirectoryWatcher::folderChanged);
        tree.file(QStringLiteral("b/new"));
        QVERIFY(spy.wait(3000));
        QCOMPARE(spy.first().first().toString(), b);
    }
    QCOMPARE(openDescriptors(), before);
}

VEL_TEST_MAIN_CORE(TestFolderWatcher)
#include "test_folder_watcher.moc"
