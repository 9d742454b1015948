/*
 * Tests the file operations of FileOps on real files that a FileOpsFixture lays out under its own
 * root: free and copy names, moving, renaming, new folders, duplicates, copies, trash and put
 * back, deletes and the move check. Each test, and each data row, builds a fresh fixture, so no
 * case sees another's files. Most tests check several things together: the paths a batch reports
 * done, its failures with their errno codes, what is left on disk, and the fixture's posts and
 * moves records.
 */
#include "file_ops_fixture.h"

#include "core/url_path.h"

#include "testsupport/test_main.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

using namespace Core;

// QtTest runs each private slot as a test. A slot with a matching _data slot runs once for each
// row added there and fetches that row's columns by name.
class TestFileOps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freeNames_data();
    void freeNames();
    void copyNames_data();
    void copyNames();
    void moveSkipsWhatIsAlreadyThereOrItsOwnSubtree();
    void moveNumbersTakenNamesAndCountsTheDestination();
    void batchRenameSkipsInvalidAndNumbersTaken();
    void singleRename_data();
    void singleRename();
    void newFolderTakesAFreeName();
    void duplicateCopiesFoldersWithLinksAndFifos();
    void duplicatesANameAtTheLengthLimit();
    void copyIntoItsOwnFolderKeepsTheSource();
    void trashAndPutBack();
    void deleteCountsRemovals();
    void canMoveItems_data();
    void canMoveItems();
};

// Each row gives the names already present, the wanted name and the free name that uniquePath
// should return. A number goes before the last extension only, and a leading or trailing dot does
// not start an extension.
void TestFileOps::freeNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{} << QStringLiteral("a.txt") << QStringLiteral("a.txt");
    QTest::newRow("number before extension")
        << QStringList{QStringLiteral("report.pdf")} << QStringLiteral("report.pdf")
        << QStringLiteral("report 2.pdf");
    QTest::newRow("next number") << QStringList{QStringLiteral("report.pdf"),
                                                QStringLiteral("report 2.pdf")}
                                 << QStringLiteral("report.pdf") << QStringLiteral("report 3.pdf");
    QTest::newRow("no extension") << QStringList{QStringLiteral("Notes")} << QStringLiteral("Notes")
                                  << QStringLiteral("Notes 2");
    QTest::newRow("leading dot is no extension")
        << QStringList{QStringLiteral(".profile")} << QStringLiteral(".profile")
        << QStringLiteral(".profile 2");
    QTest::newRow("last extension only")
        << QStringList{QStringLiteral("a.tar.gz")} << QStringLiteral("a.tar.gz")
        << QStringLiteral("a.tar 2.gz");
    QTest::newRow("trailing dot is no extension")
        << QStringList{QStringLiteral("name.")} << QStringLiteral("name.")
        << QStringLiteral("name. 2");
    // Names at the length limit of 255 bytes make room for the number.
    const QString longest = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    // 251 bytes of n plus .txt make 255 bytes. Adding " 2" needs two more bytes, so the base drops
    // to 249: 249 + 2 + 4 = 255.
    QTest::newRow("255 bytes: base cut for the number")
        << QStringList{longest} << longest
        << QString(249, QLatin1Char('n')) + QStringLiteral(" 2.txt");
    // Each repeated character takes three bytes in UTF-8, so the name is 2 + 83 × 3 + 4 = 255
    // bytes.
    const QString wide = QStringLiteral("xy") + QString(83, QChar(0x540D)) + QStringLiteral(".txt");
    // Cutting exactly two bytes would split a character, so one whole character goes: 2 + 82 × 3 +
    // 2 + 4 = 254 bytes, one under the limit.
    QTest::newRow("255 bytes: cut at a character boundary")
        << QStringList{wide} << wide
        << QStringLiteral("xy") + QString(82, QChar(0x540D)) + QStringLiteral(" 2.txt");
}

// The existing names are made as files at the fixture's root before asking, and the answer is
// compared as a full path.
void TestFileOps::freeNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    FileOpsFixture f;
    for (const QString &e : existing)
        f.tree.file(e);
    QFETCH(QString, expected);
    QCOMPARE(f.ops.uniquePath(name, f.tree.root()), f.tree.path(expected));
}

// In a pattern, {0} stands for the base and {1} for the extension with its dot, as the english
// rows show. Placeholders that the name itself holds are left as they are.
void TestFileOps::copyNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    const QString en = QStringLiteral("{0} copy{1}");
    const QString ja = QStringLiteral("{0}のコピー{1}");
    QTest::newRow("english") << QStringList{} << QStringLiteral("report.pdf") << en
                             << QStringLiteral("report copy.pdf");
    QTest::newRow("english numbered")
        << QStringList{QStringLiteral("Photos copy")} << QStringLiteral("Photos") << en
        << QStringLiteral("Photos copy 2");
    QTest::newRow("japanese") << QStringList{} << QStringLiteral("Photos") << ja
                              << QStringLiteral("Photosのコピー");
    QTest::newRow("japanese numbered")
        << QStringList{QStringLiteral("reportのコピー.pdf")} << QStringLiteral("report.pdf") << ja
        << QStringLiteral("reportのコピー 2.pdf");
    QTest::newRow("placeholder in the name stays")
        << QStringList{} << QStringLiteral("a{1}b.txt") << en << QStringLiteral("a{1}b copy.txt");
    QTest::newRow("placeholder in the name, numbered")
        << QStringList{QStringLiteral("a{0} copy")} << QStringLiteral("a{0}") << en
        << QStringLiteral("a{0} copy 2");
    QTest::newRow("trailing dot stays in the base")
        << QStringList{} << QStringLiteral("name.") << en << QStringLiteral("name. copy");
    // A copy of a name at the length limit of 255 bytes gets a shorter base.
    QTest::newRow("255 bytes, english")
        << QStringList{} << QString(251, QLatin1Char('n')) + QStringLiteral(".txt") << en
        << QString(246, QLatin1Char('n')) + QStringLiteral(" copy.txt");
    // " copy 2" takes seven bytes, so the base is 244: 244 + 7 + 4 = 255. The row above gives 246
    // + 5 + 4 = 255 for " copy".
    QTest::newRow("255 bytes, numbered")
        << QStringList{QString(246, QLatin1Char('n')) + QStringLiteral(" copy.txt")}
        << QString(251, QLatin1Char('n')) + QStringLiteral(".txt") << en
        << QString(244, QLatin1Char('n')) + QStringLiteral(" copy 2.txt");
    // The suffix is four three-byte characters, twelve bytes, so four characters of the base go: 2
    // + 79 × 3 + 12 + 4 = 255.
    QTest::newRow("255 bytes, japanese, cut at a character boundary")
        << QStringList{}
        << QStringLiteral("xy") + QString(83, QChar(0x540D)) + QStringLiteral(".txt") << ja
        << QStringLiteral("xy") + QString(79, QChar(0x540D)) + QStringLiteral("のコピー.txt");
    // The whole 255-byte name is kept as a base with no extension and is cut from its end: 2 + 248
    // + 5 = 255.
    QTest::newRow("255 bytes, an extension too long to keep")
        << QStringList{} << QStringLiteral("a.") + QString(253, QLatin1Char('e')) << en
        << QStringLiteral("a.") + QString(248, QLatin1Char('e')) + QStringLiteral(" copy");
}

void TestFileOps::copyNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    FileOpsFixture f;
    for (const QString &e : existing)
        f.tree.file(e);
    // duplicatePath takes the name, the folder and the pattern. When the plain copy name is taken,
    // it numbers the name after the suffix.
    QCOMPARE(f.ops.duplicatePath(name, f.tree.root(), pattern), f.tree.path(expected));
}

// Each case moves an item to where it already is, or into its own subtree. Every such move is
// skipped with nothing done, no failure and no post, and the subtree stays whole.
void TestFileOps::moveSkipsWhatIsAlreadyThereOrItsOwnSubtree()
{
    FileOpsFixture f;
    const QString file = f.tree.file(QStringLiteral("a/x.txt"));
    const QString folder = f.tree.folder(QStringLiteral("a/b"));
    f.tree.folder(QStringLiteral("a/b/c"));
    f.tree.folder(QStringLiteral("a/bc"));
    f.tree.symlink(QStringLiteral("into-b"), folder);

    // The destinations are the file's own folder, the folder itself, its child written with a
    // trailing slash, and the same child reached through a symlink to the folder.
    const QStringList destinations{f.tree.path(QStringLiteral("a")), folder,
                                   f.tree.path(QStringLiteral("a/b/c/")),
                                   f.tree.path(QStringLiteral("into-b/c"))};
    for (const QString &destination : destinations) {
        const BatchOutcome<QString> skipped =
            f.ops.moveItems({destination == destinations[0] ? file : folder}, destination);
        QVERIFY(skipped.done.isEmpty());
        QVERIFY(!skipped.hasFailures());
    }
    QCOMPARE(f.posts, 0);
    QVERIFY(f.tree.exists(QStringLiteral("a/b/c")));

    // a/bc shares its first characters with a/b but is not below it, so this move goes ahead and
    // carries c with it.
    QCOMPARE(f.ops.moveItems({folder}, f.tree.path(QStringLiteral("a/bc"))).done,
             QStringList{f.tree.path(QStringLiteral("a/bc/b"))});
    QVERIFY(f.tree.exists(QStringLiteral("a/bc/b/c")));
    QCOMPARE(f.posts, 1);
}

// A missing source fails with ENOENT without stopping the batch. The moved file skips the two
// taken names and lands on x 3.txt, leaving both older files as they were.
void TestFileOps::moveNumbersTakenNamesAndCountsTheDestination()
{
    FileOpsFixture f;
    const QString dest = f.tree.folder(QStringLiteral("dest"));
    f.tree.file(QStringLiteral("dest/x.txt"), "old");
    f.tree.file(QStringLiteral("dest/x 2.txt"), "old2");
    const QString moving = f.tree.file(QStringLiteral("x.txt"), "new");
    const QString missing = f.tree.path(QStringLiteral("missing"));

    const BatchOutcome<QString> outcome = f.ops.moveItems({missing, moving}, dest);
    QCOMPARE(outcome.done, QStringList{f.tree.path(QStringLiteral("dest/x 3.txt"))});
    QCOMPARE(FileOpsFixture::failureCodes(outcome),
             (QList<FileOpsFixture::FailureCode>{{missing, ENOENT, {}}}));
    QCOMPARE(f.tree.read(QStringLiteral("dest/x 3.txt")), QByteArray("new"));
    QCOMPARE(f.tree.read(QStringLiteral("dest/x.txt")), QByteArray("old"));
    QCOMPARE(f.tree.read(QStringLiteral("dest/x 2.txt")), QByteArray("old2"));
    QCOMPARE(f.posts, 1);
    // moves holds the one pair from the source to its new path; the failed source adds none.
    QCOMPARE(f.moves, (ItemMoves{{moving, f.tree.path(QStringLiteral("dest/x 3.txt"))}}));
    // The destination folder is then counted by the fixture's destinations; asked for up to eight,
    // it is the only one returned.
    QCOMPARE(f.destinations.topDestinations(
                 {}, {}, 8, [](const QString &path) { return QFileInfo(path).isDir(); }),
             QStringList{dest});
}

// Three renames in one batch. A name with a slash is skipped without a failure. A name equal to
// the current one counts as done in place. A name with spaces and a newline around it is trimmed,
// then numbered because taken.txt exists.
void TestFileOps::batchRenameSkipsInvalidAndNumbersTaken()
{
    FileOpsFixture f;
    const QString a = f.tree.file(QStringLiteral("a.txt"));
    const QString b = f.tree.file(QStringLiteral("b.txt"));
    const QString c = f.tree.file(QStringLiteral("c.txt"));
    f.tree.file(QStringLiteral("taken.txt"));
    const BatchOutcome<QString> result = f.ops.renameItems({{a, QStringLiteral("a/b")},
                                                            {b, QStringLiteral("b.txt")},
                                                            {c, QStringLiteral("  taken.txt\n")}});
    QCOMPARE(result.done, (QStringList{b, f.tree.path(QStringLiteral("taken 2.txt"))}));
    QVERIFY(!result.hasFailures());
    QVERIFY(f.tree.exists(QStringLiteral("a.txt")));
    // The whole batch makes one post.
    QCOMPARE(f.posts, 1);
    // Only what got another name moved.
    QCOMPARE(f.moves, (ItemMoves{{c, f.tree.path(QStringLiteral("taken 2.txt"))}}));
}

// An empty expected name marks a name that renameItem must refuse: a colon, a slash, a NUL, .. or
// a name already taken.
void TestFileOps::singleRename_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::newRow("trimmed") << QStringLiteral("  notes.txt ") << QStringLiteral("notes.txt");
    QTest::newRow("colon") << QStringLiteral("a:b") << QString();
    QTest::newRow("slash") << QStringLiteral("a/b") << QString();
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") << QString();
    QTest::newRow("dot dot") << QStringLiteral("..") << QString();
    // Unlike in the batch rename, a taken name is refused here and not numbered.
    QTest::newRow("taken") << QStringLiteral("other.txt") << QString();
}

void TestFileOps::singleRename()
{
    QFETCH(QString, newName);
    QFETCH(QString, expected);
    FileOpsFixture f;
    const QString item = f.tree.file(QStringLiteral("item.txt"), "mine");
    f.tree.file(QStringLiteral("other.txt"), "theirs");
    const Result<QString> result = f.ops.renameItem(item, newName);
    // A refusal carries a non-zero error code and leaves both files and the moves record
    // untouched.
    if (expected.isEmpty()) {
        QVERIFY(!result);
        QVERIFY(result.error().code != 0);
        QCOMPARE(f.tree.read(QStringLiteral("item.txt")), QByteArray("mine"));
        QCOMPARE(f.tree.read(QStringLiteral("other.txt")), QByteArray("theirs"));
        QVERIFY(f.moves.isEmpty());
    } else {
        QCOMPARE(result.value_or(QString()), f.tree.path(expected));
        QCOMPARE(f.tree.read(expected), QByteArray("mine"));
        QCOMPARE(f.posts, 1);
        QCOMPARE(f.moves, (ItemMoves{{item, f.tree.path(expected)}}));
    }
}

// Asking twice for the same name numbers the second folder. A missing parent gives ENOENT, and
// only the two folders made count as posts.
void TestFileOps::newFolderTakesAFreeName()
{
    FileOpsFixture f;
    QCOMPARE(f.ops.newFolder(f.tree.root(), QStringLiteral("untitled folder")).value_or(QString()),
             f.tree.path(QStringLiteral("untitled folder")));
    QCOMPARE(f.ops.newFolder(f.tree.root(), QStringLiteral("untitled folder")).value_or(QString()),
             f.tree.path(QStringLiteral("untitled folder 2")));
    const Result<QString> missing =
        f.ops.newFolder(f.tree.path(QStringLiteral("missing")), QStringLiteral("x"));
    QVERIFY(!missing);
    QCOMPARE(missing.error().code, ENOENT);
    QCOMPARE(f.posts, 2);
}

// Duplicating one folder twice in one batch gives Photos copy and then Photos copy 2, so the
// second duplicate sees the first.
void TestFileOps::duplicateCopiesFoldersWithLinksAndFifos()
{
    FileOpsFixture f;
    const QString folder = f.tree.folder(QStringLiteral("Photos"));
    f.tree.file(QStringLiteral("Photos/a.jpg"), "jpeg");
    // The link target lies outside the tree. The copy must keep the link as a link to the same
    // target, not copy what it points at.
    f.tree.symlink(QStringLiteral("Photos/outside"), QStringLiteral("/etc"));
    // mkfifo returns 0 on success; mode 0600 gives the owner read and write.
    QVERIFY(::mkfifo(QFile::encodeName(f.tree.path(QStringLiteral("Photos/pipe"))).constData(),
                     0600) == 0);

    const QStringList copies = f.ops.duplicateItems({folder, folder}).done;
    QCOMPARE(copies, (QStringList{f.tree.path(QStringLiteral("Photos copy")),
                                  f.tree.path(QStringLiteral("Photos copy 2"))}));
    QCOMPARE(f.tree.read(QStringLiteral("Photos copy/a.jpg")), QByteArray("jpeg"));
    const QFileInfo link(f.tree.path(QStringLiteral("Photos copy/outside")));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.symLinkTarget(), QStringLiteral("/etc"));
    struct stat pipe
    {
    };
    // lstat checks the copied entry itself, and S_ISFIFO then shows it was recreated as a pipe.
    QVERIFY(::lstat(QFile::encodeName(f.tree.path(QStringLiteral("Photos copy/pipe"))).constData(),
                    &pipe) == 0);
    QVERIFY(S_ISFIFO(pipe.st_mode));
    // Both duplicates together make one post.
    QCOMPARE(f.posts, 1);
}

// A 255-byte name duplicated twice: each copy must get its own shortened name that still ends in
// .txt and holds the same content.
void TestFileOps::duplicatesANameAtTheLengthLimit()
{
    FileOpsFixture f;
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    const QString item = f.tree.file(name, "content");
    const BatchOutcome<QString> copies = f.ops.duplicateItems({item, item});
    QVERIFY(!copies.hasFailures());
    QCOMPARE(copies.done.size(), 2);
    for (const QString &copy : copies.done) {
        QVERIFY(copy != item);
        QVERIFY(copy.endsWith(QStringLiteral(".txt")));
        // tree.read takes a path relative to the root, where the copies are made, so only the file
        // name is passed.
        QCOMPARE(f.tree.read(QFileInfo(copy).fileName()), QByteArray("content"));
    }
}

// Copying into the folder the file already sits in gives a numbered name, not the copy pattern,
// and leaves the source as it was.
void TestFileOps::copyIntoItsOwnFolderKeepsTheSource()
{
    FileOpsFixture f;
    const QString file = f.tree.file(QStringLiteral("x.txt"), "data");
    QCOMPARE(f.ops.copyItems({file}, f.tree.root()).done,
             QStringList{f.tree.path(QStringLiteral("x 2.txt"))});
    QCOMPARE(f.tree.read(QStringLiteral("x.txt")), QByteArray("data"));
    QCOMPARE(f.tree.read(QStringLiteral("x 2.txt")), QByteArray("data"));
    QCOMPARE(f.posts, 1);
}

// Trashing a missing path fails for that path only. Each record keeps the former path that putting
// back uses.
void TestFileOps::trashAndPutBack()
{
    FileOpsFixture f;
    const QString a = f.tree.file(QStringLiteral("a.txt"), "a");
    const QString b = f.tree.file(QStringLiteral("b.txt"), "b");
    const QString gone = f.tree.path(QStringLiteral("gone"));
    const BatchOutcome<TrashRecord> trashed = f.ops.trashItems({a, b, gone});
    const QList<TrashRecord> &records = trashed.done;
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].formerPath, a);
    QVERIFY(!f.tree.exists(QStringLiteral("a.txt")));
    QCOMPARE(FileOpsFixture::failedPaths(trashed), QStringList{gone});

    f.tree.file(QStringLiteral("b.txt"), "newer"); // the former place is taken again
    // Putting b back must not overwrite the new b.txt. It fails with EEXIST, and b stays at its
    // trashed path.
    const BatchOutcome<TrashRecord> restored = f.ops.restoreItems(records);
    QCOMPARE(restored.done, QList<TrashRecord>{records[0]});
    QCOMPARE(FileOpsFixture::failureCodes(restored),
             (QList<FileOpsFixture::FailureCode>{{b, EEXIST, {}}}));
    QCOMPARE(f.tree.read(QStringLiteral("a.txt")), QByteArray("a"));
    QCOMPARE(f.tree.read(QStringLiteral("b.txt")), QByteArray("newer"));
    QVERIFY(QFileInfo::exists(records[1].trashedPath));
    // One post comes from the trash batch and one from the put-back batch.
    QCOMPARE(f.posts, 2);
}

// dir holds a file and a symlink to another folder. Deleting dir removes the link, not what it
// points at, so kept/target keeps its content.
void TestFileOps::deleteCountsRemovals()
{
    FileOpsFixture f;
    const QString folder = f.tree.folder(QStringLiteral("dir"));
    f.tree.file(QStringLiteral("dir/inner"));
    const QString target = f.tree.file(QStringLiteral("kept/target"), "keep");
    f.tree.symlink(QStringLiteral("dir/link"), f.tree.path(QStringLiteral("kept")));
    const QString file = f.tree.file(QStringLiteral("file"));
    const QString gone = f.tree.path(QStringLiteral("gone"));
    // The missing path in the middle fails on its own, and the done list keeps the order of the
    // rest.
    const BatchOutcome<QString> deleted = f.ops.deleteItemsPermanently({folder, gone, file});
    QCOMPARE(deleted.done, (QStringList{folder, file}));
    QCOMPARE(FileOpsFixture::failedPaths(deleted), QStringList{gone});
    QCOMPARE(f.posts, 1);
    QVERIFY(!f.tree.exists(QStringLiteral("dir")));
    QCOMPARE(f.tree.read(QStringLiteral("kept/target")), QByteArray("keep"));
    Q_UNUSED(target);
}

// Rows are paths relative to the fixture's root. A folder cannot go onto or below itself, even
// through a link. A file onto itself is allowed, and so is a link moved under the folder it points
// at.
void TestFileOps::canMoveItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("folder onto itself") << QStringLiteral("a/b") << QStringLiteral("a/b") << false;
    QTest::newRow("folder below itself")
        << QStringLiteral("a/b") << QStringLiteral("a/b/c") << false;
    QTest::newRow("folder below itself through a link")
        << QStringLiteral("a/b") << QStringLiteral("link/c") << false;
    QTest::newRow("sibling with longer name")
        << QStringLiteral("a/b") << QStringLiteral("a/bc") << true;
    QTest::newRow("file is never refused")
        << QStringLiteral("a/f") << QStringLiteral("a/f") << true;
    QTest::newRow("link to the folder moves as a link")
        << QStringLiteral("link") << QStringLiteral("a/b/c") << true;
}

// Every row builds the same tree: a/b/c, a/bc, the file a/f, and link pointing at a/b.
void TestFileOps::canMoveItems()
{
    QFETCH(QString, item);
    QFETCH(QString, destination);
    FileOpsFixture f;
    f.tree.folder(QStringLiteral("a/b/c"));
    f.tree.folder(QStringLiteral("a/bc"));
    f.tree.file(QStringLiteral("a/f"));
    f.tree.symlink(QStringLiteral("link"), f.tree.path(QStringLiteral("a/b")));
    QTEST(f.ops.canMoveItems({f.tree.path(item)}, f.tree.path(destination)), "allowed");
    // An empty list of items is allowed.
    QVERIFY(f.ops.canMoveItems({}, f.tree.root()));
}

VEL_TEST_MAIN_CORE(TestFileOps)
#include "test_file_ops.moc"
