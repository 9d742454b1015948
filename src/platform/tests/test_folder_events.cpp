/*
 * Tests the inotify-backed folder watcher. addWatch returns a watch number, or -1 with an errno,
 * and changes arrive through the changed signal as lists of FolderChange values pairing a watch
 * with a kind. Recorder keeps every emission, so a test can wait for one kind on one watch and
 * then inspect all that came before it. Because the kernel queue is ordered, an event on a
 * separate marker folder shows that earlier events were already read, which lets tests check that
 * something was not reported.
 */
#include "platform/folder_events.h"
#include "platform/path_codec.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cerrno>

#include <sys/stat.h>

using Platform::FolderChange;
using Kind = Platform::FolderChange::Kind;

// The signal carries a QList<FolderChange>, which needs this declaration and the registration in
// initTestCase before QSignalSpy can store it and hand it back.
Q_DECLARE_METATYPE(QList<Platform::FolderChange>)

namespace {

// Everything the queue reported, in order, as it arrives.
struct Recorder
{
    explicit Recorder(Platform::FolderEvents &events)
        : spy(&events, &Platform::FolderEvents::changed)
    {
    }

    // Waits until the watch reports the kind; the kernel's queue is ordered, so what
    // came before it has been read by then.
    bool awaitKind(int watch, Kind kind)
    {
        while (!has(watch, kind)) {
            // Each wait lasts at most TestSupport::hangGuardMs; if no new emission arrives, the
            // result is false, so a missing event fails the test instead of hanging it.
            if (!spy.wait(TestSupport::hangGuardMs))
                return false;
        }
        return true;
    }

    bool has(int watch, Kind kind) const { return all().contains(FolderChange{watch, kind}); }

    QList<FolderChange> all() const
    {
        QList<FolderChange> changes;
        // Concatenates in emission order, so index comparisons reflect the order the changes were
        // reported.
        for (const QList<QVariant> &arguments : spy)
            changes += arguments.first().value<QList<FolderChange>>();
        return changes;
    }

    QSignalSpy spy;
};

} // namespace

class TestFolderEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<QList<Platform::FolderChange>>(); }
    void oneWatchPerFolder();
    void entryChangesAndNotContentChanges();
    void renamedFolderStaysWatched();
    void removedFolderEndsItsWatchAlone();
    void unwatchableFoldersSayWhy();
    void aNameThatIsNotUtf8IsWatchedItself();
};

void TestFolderEvents::oneWatchPerFolder()
{
    TestSupport::TempTree tree;
    const QString folder = tree.folder(QStringLiteral("a"));
    Platform::InotifyFolderEvents events;
    const auto first = events.addWatch(folder);
    QVERIFY(first.watch >= 0);
    // A trailing slash names the same folder and gets the same watch number back; a different
    // folder gets a different one.
    QCOMPARE(events.addWatch(folder + QStringLiteral("/")).watch, first.watch);
    QVERIFY(events.addWatch(tree.folder(QStringLiteral("b"))).watch != first.watch);
}

void TestFolderEvents::entryChangesAndNotContentChanges()
{
    TestSupport::TempTree tree;
    const QString file = tree.file(QStringLiteral("w/existing.txt"), "a");
    Platform::InotifyFolderEvents events;
    Recorder recorder(events);
    const int watched = events.addWatch(tree.path(QStringLiteral("w"))).watch;
    const int marker = events.addWatch(tree.folder(QStringLiteral("marker"))).watch;
    // Appending changes only a file's content; since the marker's Entries comes after anything the
    // append produced, the exact comparison shows the append reported nothing.
    QFile f(file);
    QVERIFY(f.open(QIODevice::Append));
    f.write("more");
    f.close();
    tree.file(QStringLiteral("marker/done"));
    QVERIFY(recorder.awaitKind(marker, Kind::Entries));
    QCOMPARE(recorder.all(), (QList<FolderChange>{{marker, Kind::Entries}}));

    // A rename inside the watched folder counts as an entry change.
    QVERIFY(QFile::rename(file, tree.path(QStringLiteral("w/renamed.txt"))));
    QVERIFY(recorder.awaitKind(watched, Kind::Entries));
}

void TestFolderEvents::renamedFolderStaysWatched()
{
    TestSupport::TempTree tree;
    Platform::InotifyFolderEvents events;
    Recorder recorder(events);
    const int watch = events.addWatch(tree.folder(QStringLiteral("old"))).watch;
    // After the rename the watch reports FolderMoved and keeps its number, so entries created
    // under the new name still arrive on it.
    QVERIFY(QDir(tree.root()).rename(QStringLiteral("old"), QStringLiteral("new")));
    QVERIFY(recorder.awaitKind(watch, Kind::FolderMoved));
    tree.file(QStringLiteral("new/inside"));
    QVERIFY(recorder.awaitKind(watch, Kind::Entries));
    QVERIFY(!recorder.has(watch, Kind::WatchEnded));
}

void TestFolderEvents::removedFolderEndsItsWatchAlone()
{
    TestSupport::TempTree tree;
    Platform::InotifyFolderEvents events;
    Recorder recorder(events);
    const int removed = events.addWatch(tree.folder(QStringLiteral("gone"))).watch;
    const int kept = events.addWatch(tree.folder(QStringLiteral("kept"))).watch;
    QVERIFY(QDir(tree.root()).rmdir(QStringLiteral("gone")));
    QVERIFY(recorder.awaitKind(removed, Kind::WatchEnded));
    const QList<FolderChange> changes = recorder.all();
    // FolderRemoved must come before WatchEnded for the removed watch, and the kept watch must
    // keep working afterwards.
    QVERIFY(changes.indexOf(FolderChange{removed, Kind::FolderRemoved}) <
            changes.indexOf(FolderChange{removed, Kind::WatchEnded}));
    tree.file(QStringLiteral("kept/new"));
    QVERIFY(recorder.awaitKind(kept, Kind::Entries));
}

void TestFolderEvents::unwatchableFoldersSayWhy()
{
    TestSupport::TempTree tree;
    Platform::InotifyFolderEvents events;
    const auto missing = events.addWatch(tree.path(QStringLiteral("missing")));
    // A missing path gives watch -1 and ENOENT; a regular file gives ENOTDIR.
    QCOMPARE(missing.watch, -1);
    QCOMPARE(missing.error, ENOENT);
    QCOMPARE(events.addWatch(tree.file(QStringLiteral("plain"))).error, ENOTDIR);
}

// Beside a folder whose name holds a real U+FFFD, which is what the name shows as.
void TestFolderEvents::aNameThatIsNotUtf8IsWatchedItself()
{
    TestSupport::TempTree tree;
    // Both folders are made from raw bytes with mkdir; PathCodec carries these names to QString
    // and back for addWatch.
    const QByteArray root = Platform::PathCodec::encode(tree.root());
    QCOMPARE(::mkdir(QByteArray(root + "/caf\xe9").constData(), 0700), 0);
    QCOMPARE(::mkdir(QByteArray(root + "/caf\xef\xbf\xbd").constData(), 0700), 0);
    Platform::InotifyFolderEvents events;
    Recorder recorder(events);
    const int watch =
        events.addWatch(Platform::PathCodec::decode(QByteArray(root + "/caf\xe9"))).watch;
    const int twin =
        events.addWatch(Platform::PathCodec::decode(QByteArray(root + "/caf\xef\xbf\xbd"))).watch;
    QVERIFY(watch >= 0);
    // Distinct watch numbers show that the two names were not taken for the same folder.
    QVERIFY(twin != watch);
    QCOMPARE(::mkdir(QByteArray(root + "/caf\xe9/inside").constData(), 0700), 0);
    QVERIFY(recorder.awaitKind(watch, Kind::Entries));
    // The entry made in the first folder must not be reported on its twin.
    QVERIFY(!recorder.has(twin, Kind::Entries));
}

VEL_TEST_MAIN_CORE(TestFolderEvents)
#include "test_folder_events.moc"
