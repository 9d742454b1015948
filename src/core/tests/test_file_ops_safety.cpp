#include "file_ops_fixture.h"

#include "core/file_tags.h"

#include "platform/extended_attributes.h"
#include "platform/fake_file_system.h"

#include "testsupport/test_main.h"

#include <QMimeData>
#include <QUrl>

#include <cerrno>

using namespace Core;

// The faults that would lose or damage the user's files: overwriting a name taken at
// the last moment, deleting a source whose copy failed, a folder copied into itself,
// and colour tags lost on copies.
class TestFileOpsSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nameTakenBeforeTheRenameIsNotOverwritten();
    void moveAcrossFileSystemsCopiesThenRemoves();
    void failedCopyAcrossFileSystemsKeepsTheSource();
    void folderIsNeverPastedIntoItself_data();
    void folderIsNeverPastedIntoItself();
    void copiesKeepColourTags();
};

void TestFileOpsSafety::nameTakenBeforeTheRenameIsNotOverwritten()
{
    Platform::FakeFileSystem fileSystem;
    FileOpsFixture f;
    const QString dest = f.tree.folder(QStringLiteral("dest"));
    const QString item = f.tree.file(QStringLiteral("x.txt"), "mine");
    bool raced = false;
    fileSystem.setBeforeRename([&](const QString &, const QString &to) {
        if (!raced) {
            raced = true;
            QFile other(to);
            QVERIFY(other.open(QIODevice::NewOnly));
            other.write("theirs");
        }
    });
    QVERIFY(f.ops.moveItems({item}, dest));
    QCOMPARE(f.tree.read(QStringLiteral("dest/x.txt")), QByteArray("theirs"));
    QCOMPARE(f.tree.read(QStringLiteral("dest/x 2.txt")), QByteArray("mine"));

    // The single rename picks no other name: it refuses.
    raced = false;
    const QString other = f.tree.file(QStringLiteral("y.txt"), "y");
    QVERIFY(!f.ops.renameItem(other, QStringLiteral("z.txt")));
    QCOMPARE(f.tree.read(QStringLiteral("z.txt")), QByteArray("theirs"));
    QCOMPARE(f.tree.read(QStringLiteral("y.txt")), QByteArray("y"));
    QCOMPARE(f.beeps(), 1);
}

void TestFileOpsSafety::moveAcrossFileSystemsCopiesThenRemoves()
{
    Platform::FakeFileSystem fileSystem;
    fileSystem.setRenameError(EXDEV);
    FileOpsFixture f;
    const QString dest = f.tree.folder(QStringLiteral("other-volume"));
    const QString folder = f.tree.folder(QStringLiteral("Project"));
    f.tree.file(QStringLiteral("Project/a.txt"), "a");
    f.tree.file(QStringLiteral("Project/sub/b.txt"), "b");
    f.tree.symlink(QStringLiteral("Project/link"), QStringLiteral("a.txt"));

    QVERIFY(f.ops.moveItems({folder}, dest));
    QVERIFY(!f.tree.exists(QStringLiteral("Project")));
    QCOMPARE(f.tree.read(QStringLiteral("other-volume/Project/sub/b.txt")), QByteArray("b"));
    QVERIFY(QFileInfo(f.tree.path(QStringLiteral("other-volume/Project/link"))).isSymLink());
    QCOMPARE(f.beeps(), 0);
}

void TestFileOpsSafety::failedCopyAcrossFileSystemsKeepsTheSource()
{
    Platform::FakeFileSystem fileSystem;
    fileSystem.setRenameError(EXDEV);
    fileSystem.failCopiesOf(QStringLiteral("b.txt"));
    FileOpsFixture f;
    const QString dest = f.tree.folder(QStringLiteral("other-volume"));
    const QString folder = f.tree.folder(QStringLiteral("Project"));
    f.tree.file(QStringLiteral("Project/a.txt"), "a");
    f.tree.file(QStringLiteral("Project/b.txt"), "b");

    QVERIFY(!f.ops.moveItems({folder}, dest));
    QCOMPARE(f.tree.read(QStringLiteral("Project/a.txt")), QByteArray("a"));
    QCOMPARE(f.tree.read(QStringLiteral("Project/b.txt")), QByteArray("b"));
    QVERIFY(!f.tree.exists(QStringLiteral("other-volume/Project")));
    QCOMPARE(f.beeps(), 1);
    QCOMPARE(f.posts, 0);
}

void TestFileOpsSafety::folderIsNeverPastedIntoItself_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("expectedCopy"); // empty: refused
    QTest::newRow("into itself") << QStringLiteral("A") << QStringLiteral("A") << QString();
    QTest::newRow("into itself, URL with slash")
        << QStringLiteral("A/") << QStringLiteral("A") << QString();
    QTest::newRow("below itself") << QStringLiteral("A") << QStringLiteral("A/inner") << QString();
    QTest::newRow("below itself through a link")
        << QStringLiteral("A") << QStringLiteral("to-inner") << QString();
    QTest::newRow("beside itself") << QStringLiteral("A") << QString() << QStringLiteral("A 2");
}

void TestFileOpsSafety::folderIsNeverPastedIntoItself()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, expectedCopy);
    FileOpsFixture f;
    f.tree.file(QStringLiteral("A/inner/file"), "x");
    f.tree.symlink(QStringLiteral("to-inner"), f.tree.path(QStringLiteral("A/inner")));
    QMimeData pasteboard;
    pasteboard.setUrls({QUrl::fromLocalFile(f.tree.path(source))});
    const QStringList copies = f.ops.pasteItems(f.tree.path(destination), &pasteboard);
    if (expectedCopy.isEmpty()) {
        QVERIFY(copies.isEmpty());
        QCOMPARE(f.beeps(), 1);
        QCOMPARE(QDir(f.tree.path(QStringLiteral("A")))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("inner")});
        QCOMPARE(QDir(f.tree.path(QStringLiteral("A/inner")))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("file")});
    } else {
        QCOMPARE(copies, QStringList{f.tree.path(expectedCopy)});
        QCOMPARE(f.tree.read(expectedCopy + QStringLiteral("/inner/file")), QByteArray("x"));
    }
}

void TestFileOpsSafety::copiesKeepColourTags()
{
    FileOpsFixture f;
    const QString file = f.tree.file(QStringLiteral("tagged.txt"), "t");
    const QString folder = f.tree.folder(QStringLiteral("TaggedFolder"));
    if (!Platform::supportsUserAttributes(file))
        QSKIP("this file system refuses user attributes");
    FileTags::setTags({QStringLiteral("Red\n6")}, file);
    FileTags::setTags({QStringLiteral("Blue\n4")}, folder);

    const QStringList duplicates = f.ops.duplicateItems({file, folder});
    QCOMPARE(duplicates.size(), 2);
    QCOMPARE(FileTags::tags(duplicates[0]), QStringList{QStringLiteral("Red\n6")});
    QCOMPARE(FileTags::tags(duplicates[1]), QStringList{QStringLiteral("Blue\n4")});

    QMimeData pasteboard;
    pasteboard.setUrls({QUrl::fromLocalFile(file)});
    const QStringList pasted = f.ops.pasteItems(f.tree.folder(QStringLiteral("dest")), &pasteboard);
    QCOMPARE(pasted.size(), 1);
    QCOMPARE(FileTags::tags(pasted[0]), QStringList{QStringLiteral("Red\n6")});
}

VEL_TEST_MAIN_CORE(TestFileOpsSafety)
#include "test_file_ops_safety.moc"
