/*
 * Checks that file operations act on the exact bytes of a name, even when those bytes are not
 * valid UTF-8. Each test builds its own FileOpsFixture and makes raw-byte names through RawFiles.
 * It runs one call on f.ops and then reads files back by path to see where each file's content
 * ended up. The table-driven test pairs each Operation with the place its file should land. The
 * other tests cover a folder holding such a name being duplicated and deleted, and a padded name
 * renamed to itself.
 */
#include "file_ops_fixture.h"

#include "core/url_path.h"

#include "testsupport/test_main.h"

#include <cerrno>

using namespace Core;
using namespace Qt::StringLiterals;

// File names are bytes, and not all of them are UTF-8. Every operation on such a name
// reaches that file and no other: not even its look-alike whose name holds a real
// U+FFFD, which is what the name shows as.
class TestFileOpsNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operationsReachOnlyTheNamedFile_data();
    void operationsReachOnlyTheNamedFile();
    void folderHoldingSuchANameCopiesAndDeletes();
    void aNameKeptAsItWasStays_data();
    void aNameKeptAsItWasStays();
};

// One value per row of the table; MoveAcrossFileSystems is Move with renames between folders made
// to fail.
enum class Operation
{
    Delete,
    Trash,
    PutBack,
    Rename,
    Move,
    MoveAcrossFileSystems,
    Paste
};

void TestFileOpsNames::operationsReachOnlyTheNamedFile_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("result"); // where the file's content is afterwards
    // An empty result means there is no place to check afterwards; the trash row checks its
    // trashed copy inside the switch instead.
    QTest::newRow("delete") << Operation::Delete << QByteArray();
    QTest::newRow("trash") << Operation::Trash << QByteArray();
    // Put back restores the file to where it was trashed from, so its content ends at its first
    // name.
    QTest::newRow("put back") << Operation::PutBack << QByteArray("dir/bad\xff.txt");
    QTest::newRow("rename") << Operation::Rename << QByteArray("dir/renamed\xff.txt");
    QTest::newRow("move") << Operation::Move << QByteArray("dest/bad\xff.txt");
    QTest::newRow("move across file systems")
        << Operation::MoveAcrossFileSystems << QByteArray("dest/bad\xff.txt");
    QTest::newRow("paste") << Operation::Paste << QByteArray("dest/bad\xff.txt");
}

void TestFileOpsNames::operationsReachOnlyTheNamedFile()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, result);
    FileOpsFixture f;
    const QString folder = f.tree.folder(QStringLiteral("dir"));
    const QString dest = f.tree.folder(QStringLiteral("dest"));
    const QString item = RawFiles::make(folder, "bad\xff.txt", "invalid");
    // The twin's name puts the UTF-8 bytes of U+FFFD where item has the lone 0xFF byte, so a lossy
    // decode of item's name would land on this file.
    const QString twin = RawFiles::make(folder, "bad\xef\xbf\xbd.txt", "U+FFFD");
    // Results are written as raw bytes relative to the root; decoding them the same way as the
    // operations do gives the QString path to read.
    const auto path = [&](const QByteArray &relative) -> QString {
        return f.tree.root() + QLatin1Char('/') + Platform::PathCodec::decode(relative);
    };

    const QList<QPair<QString, QString>> renames{
        {item, Platform::PathCodec::decode("renamed\xff.txt")}};
    QList<ItemFailure> failures;
    switch (operation) {
    case Operation::Delete:
        failures = f.ops.deleteItemsPermanently({item}).failures;
        break;
    case Operation::Trash: {
        const BatchOutcome<TrashRecord> trashed = f.ops.trashItems({item});
        failures = trashed.failures;
        QCOMPARE(trashed.done.size(), 1);
        QCOMPARE(RawFiles::read(trashed.done[0].trashedPath), QByteArray("invalid"));
        break;
    }
    case Operation::PutBack:
        // The file is trashed first and then restored from the trash records; only the restore's
        // failures are checked.
        failures = f.ops.restoreItems(f.ops.trashItems({item}).done).failures;
        break;
    case Operation::Rename:
        failures = f.ops.renameItems(renames).failures;
        break;
    case Operation::MoveAcrossFileSystems:
        // EXDEV on the rename makes the move fall back to copying and then removing the source.
        f.fileSystem.setRenameBetweenFoldersError(EXDEV);
        [[fallthrough]];
    case Operation::Move:
        failures = f.ops.moveItems({item}, dest).failures;
        break;
    case Operation::Paste:
        failures = f.ops.copyItems({item}, dest).failures;
        break;
    }
    QVERIFY(failures.isEmpty());
    // In every row the look-alike must keep its content, whatever happened to item.
    QCOMPARE(RawFiles::read(twin), QByteArray("U+FFFD"));
    if (!result.isEmpty())
        QCOMPARE(RawFiles::read(path(result)), QByteArray("invalid"));
    // Only put back (which returns the file) and paste (which copies) leave a file at item's path.
    const bool sourceStays = operation == Operation::PutBack || operation == Operation::Paste;
    QCOMPARE(RawFiles::exists(item), sourceStays);
}

void TestFileOpsNames::folderHoldingSuchANameCopiesAndDeletes()
{
    FileOpsFixture f;
    const QString folder = f.tree.folder(QStringLiteral("Album"));
    RawFiles::make(folder, "caf\xe9.txt", "latin-1");
    f.tree.file(QStringLiteral("Album/plain.txt"), "plain");
    // The copy's name is decoded from bytes so that it matches the name the duplicate gives the
    // copied file.
    const QString copied = Platform::PathCodec::decode("Album copy/caf\xe9.txt");

    const BatchOutcome<QString> copies = f.ops.duplicateItems({folder});
    QVERIFY(!copies.hasFailures());
    QCOMPARE(copies.done, QStringList{f.tree.path(QStringLiteral("Album copy"))});
    QCOMPARE(RawFiles::read(f.tree.path(copied)), QByteArray("latin-1"));
    QCOMPARE(f.tree.read(QStringLiteral("Album copy/plain.txt")), QByteArray("plain"));

    const BatchOutcome<QString> deleted = f.ops.deleteItemsPermanently({folder});
    QVERIFY(!deleted.hasFailures());
    QVERIFY(!f.tree.exists(QStringLiteral("Album")));
    // Deleting the source must not reach the copy, whose raw name is the same as the deleted one.
    QCOMPARE(RawFiles::read(f.tree.path(copied)), QByteArray("latin-1"));
}

// A name with spaces or a line end around it, renamed to itself (a rename field left as
// it was, a batch rule that does not touch it), keeps the file where it is: trimmed, the
// name would be another file's, or a free form of it.
void TestFileOpsNames::aNameKeptAsItWasStays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("batch");
    for (const QString &name :
         {u" notes.txt"_s, u"notes.txt "_s, u"notes.txt\n"_s, u"\tnotes.txt"_s}) {
        // Percent-encoding keeps the whitespace visible, and distinct, in the row names.
        QTest::addRow("one, \"%s\"", name.toUtf8().toPercentEncoding().constData())
            << name << false;
        QTest::addRow("batch, \"%s\"", name.toUtf8().toPercentEncoding().constData())
            << name << true;
    }
}

void TestFileOpsNames::aNameKeptAsItWasStays()
{
    QFETCH(QString, name);
    QFETCH(bool, batch);
    FileOpsFixture f;
    const QString item = f.tree.file(name, "spaced");
    const QString plain = f.tree.file(u"notes.txt"_s, "plain");

    if (batch) {
        const BatchOutcome<QString> outcome = f.ops.renameItems({{item, name}});
        QVERIFY(!outcome.hasFailures());
        QCOMPARE(outcome.done, QStringList{item});
    } else {
        const Result<QString> renamed = f.ops.renameItem(item, name);
        QVERIFY(renamed);
        QCOMPARE(*renamed, item);
    }
    // The padded name still holds its own content, so the rename was not trimmed onto notes.txt.
    QCOMPARE(f.tree.read(name), QByteArray("spaced"));
    QCOMPARE(f.tree.read(u"notes.txt"_s), QByteArray("plain"));
    // Exactly two files: the rename made no new file and did not merge into the plain one.
    QCOMPARE(QDir(f.tree.root()).entryList(QDir::Files).size(), 2);
    // The fixture records no move, so renaming a file to its own name moved nothing.
    QVERIFY(f.moves.isEmpty());
}

VEL_TEST_MAIN_CORE(TestFileOpsNames)
#include "test_file_ops_names.moc"
