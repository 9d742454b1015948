/*
 * Exercises MoveDestinationStore, which keeps per-folder move counts in a UserDefaults settings
 * file and ranks destination folders. Each test builds a StoreFixture whose store writes into a
 * temporary settings file. topDestinations takes a list of further folders, a list of folders to
 * exclude, a limit and a predicate that decides whether a path is still a folder. The tests show
 * counted folders ordered by count and then path, further folders appended after them, and a cut
 * at the limit. They also check that counts survive a flush and reload, that one malformed stored
 * value discards the whole map, and that FileOps records moves only when it is given a store.
 */
#include "core/file_ops.h"
#include "core/move_destination_store.h"
#include "platform/fake_file_system.h"
#include "platform/fake_trash.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFileInfo>

using namespace Core;

class TestMoveDestinationStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ordersByCountThenPath();
    void excludedMissingAndRepeatedFoldersAreSkipped();
    void limitCutsTheList();
    void oneBadValueDiscardsTheCounts();
    void movesAreCountedOnlyInTheGivenSettings();
};

namespace {

// The test's folders are on the disk at hand: asked at once.
bool isFolderOnDisk(const QString &path)
{
    // Passed to topDestinations as the folder check; it queries the real disk synchronously, so a
    // recorded path that was deleted or turned into a file fails it.
    return QFileInfo(path).isDir();
}

struct StoreFixture
{
    TestSupport::TempTree tree;
    // Backing the store with a settings file inside the temporary tree means each test starts with
    // no counts and leaves UserDefaults::standard() untouched.
    UserDefaults defaults{tree.path(QStringLiteral("settings.json"))};
    MoveDestinationStore store{defaults};

    QString folder(const QString &name) { return tree.folder(name); }
    void record(const QString &path, int times)
    {
        for (int i = 0; i < times; ++i)
            store.recordMove(path);
    }
};

} // namespace

void TestMoveDestinationStore::ordersByCountThenPath()
{
    StoreFixture f;
    const QString a = f.folder(QStringLiteral("A")), b = f.folder(QStringLiteral("B")),
                  c = f.folder(QStringLiteral("C"));
    f.record(a, 3);
    // The trailing slash must not create a separate entry: B is expected back as b itself, ranked
    // first with 5 moves.
    f.record(b + QLatin1Char('/'), 5);
    f.record(c, 3);
    // A and C tie at 3 moves, so path order puts A before C, giving B(5), A(3), C(3).
    QCOMPARE(f.store.topDestinations({}, {}, 8, isFolderOnDisk), (QStringList{b, a, c}));

    QVERIFY(f.defaults.flush());
    UserDefaults reloaded(f.defaults.filePath());
    // A fresh store on the reloaded file must give the same order, so the counts are persisted by
    // the flush, not just held in memory.
    QCOMPARE(MoveDestinationStore(reloaded).topDestinations({}, {}, 8, isFolderOnDisk),
             (QStringList{b, a, c}));
}

void TestMoveDestinationStore::excludedMissingAndRepeatedFoldersAreSkipped()
{
    StoreFixture f;
    const QString shown = f.folder(QStringLiteral("shown")),
                  next = f.folder(QStringLiteral("next"));
    const QString registered = f.folder(QStringLiteral("registered"));
    const QString file = f.tree.file(QStringLiteral("now-a-file"));
    f.record(shown, 9);
    f.record(f.tree.path(QStringLiteral("deleted")), 8);
    f.record(file, 7);
    f.record(next, 2);
    // shown is excluded; "deleted" is missing and "now-a-file" is not a folder, so both are
    // skipped. next is counted and also appears in the further list but shows up once. registered
    // has no count and comes after it.
    QCOMPARE(f.store.topDestinations({registered, next}, {shown}, 8, isFolderOnDisk),
             (QStringList{next, registered}));
}

void TestMoveDestinationStore::limitCutsTheList()
{
    StoreFixture f;
    QStringList expected;
    for (int i = 0; i < 10; ++i) {
        const QString path = f.folder(QStringLiteral("f%1").arg(i));
        // Counts run from 20 down to 11, so f0 to f7 fill the limit of 8, and both f8, f9 and the
        // uncounted "extra" folder are cut.
        f.record(path, 20 - i);
        if (i < 8)
            expected << path;
    }
    QCOMPARE(f.store.topDestinations({f.folder(QStringLiteral("extra"))}, {}, 8, isFolderOnDisk),
             expected);
}

void TestMoveDestinationStore::oneBadValueDiscardsTheCounts()
{
    StoreFixture f;
    const QString a = f.folder(QStringLiteral("A")), b = f.folder(QStringLiteral("B"));
    f.defaults.setValue(QString::fromLatin1(MoveDestinationStore::countsKey),
                        QVariantMap{{a, qint64(4)}, {b, QStringLiteral("many")}});
    // The one string value discards every count, including A's valid 4.
    QVERIFY(f.store.topDestinations({}, {}, 8, isFolderOnDisk).isEmpty());
    f.store.recordMove(b);
    QCOMPARE(f.defaults.dictionary(QString::fromLatin1(MoveDestinationStore::countsKey)),
             (QVariantMap{{b, qint64(1)}}));
}

void TestMoveDestinationStore::movesAreCountedOnlyInTheGivenSettings()
{
    StoreFixture f;
    const QString key = QString::fromLatin1(MoveDestinationStore::countsKey);
    const QString target = f.folder(QStringLiteral("target"));
    Platform::FakeFileSystem fileSystem;
    Platform::FakeTrash trash;
    QVERIFY(!FileOps({fileSystem, trash, &f.store})
                 .moveItems({f.tree.file(QStringLiteral("a.txt"))}, target)
                 .done.isEmpty());
    // Moving through a FileOps that holds the store counts the target exactly once.
    QCOMPARE(f.defaults.dictionary(key), (QVariantMap{{target, qint64(1)}}));

    // Operations given no store count nothing, and never in the process's settings.
    QVERIFY(!FileOps({fileSystem, trash})
                 .moveItems({f.tree.file(QStringLiteral("b.txt"))}, target)
                 .done.isEmpty());
    QCOMPARE(f.defaults.dictionary(key), (QVariantMap{{target, qint64(1)}}));
    // No count may leak into the process-wide settings file either.
    QVERIFY(!UserDefaults::standard().hasStoredValue(key));
}

VEL_TEST_MAIN_CORE(TestMoveDestinationStore)
#include "test_move_destination_store.moc"
