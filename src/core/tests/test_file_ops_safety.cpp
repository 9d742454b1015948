#include "file_ops_fixture.h"

#include "core/file_tags.h"

#include "platform/extended_attributes.h"

#include "testsupport/test_main.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <utility>

#include <sys/resource.h>

using namespace Core;
using Platform::FileSystemCall;

// The faults that would lose or damage the user's files: overwriting a name taken at
// the last moment, deleting a source whose copy failed or changed, a walk led outside
// its tree, a folder copied into itself, and colour tags lost on copies.
class TestFileOpsSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nameTakenBeforeTheRenameIsNotOverwritten();
    void nameTakenJustBeforeAPasteNamesItsCopyIsKept_data();
    void nameTakenJustBeforeAPasteNamesItsCopyIsKept();
    void moveAcrossFileSystemsCopiesThenRemoves();
    void entryRemovedDuringAFolderCopyFailsAlone_data();
    void entryRemovedDuringAFolderCopyFailsAlone();
    void failureInTheMiddleOfACopyLosesNothing_data();
    void failureInTheMiddleOfACopyLosesNothing();
    void copyCutShortNeverShowsUnderItsName_data();
    void copyCutShortNeverShowsUnderItsName();
    void flushThatFailsBeforeTheCopyIsSureLosesNothing_data();
    void flushThatFailsBeforeTheCopyIsSureLosesNothing();
    void moveAcrossFileSystemsKeepsWhatChangedDuringTheCopy_data();
    void moveAcrossFileSystemsKeepsWhatChangedDuringTheCopy();
    void walksNeverFollowAFolderSwappedForALink();
    void treesDeeperThanPathMaxCopyAndDelete();
    void treesDeeperThanTheOpenFilesAllowedAreDeletedWhole();
    void deepDeleteStopsAtAFolderMovedOutOfItsParent();
    void deleteStaysOnTheTreesFileSystem();
    void folderIsNeverPastedIntoItself_data();
    void folderIsNeverPastedIntoItself();
    void copiesKeepColourTags();
    void copyTakesAFileAsItWasWhenOpened();
};

void TestFileOpsSafety::nameTakenBeforeTheRenameIsNotOverwritten()
{
    FileOpsFixture f;
    const QString dest = f.tree.folder(QStringLiteral("dest"));
    const QString item = f.tree.file(QStringLiteral("x.txt"), "mine");
    bool raced = false;
    f.fileSystem.setBeforeRename([&](const QString &, const QString &to) {
        if (!raced) {
            raced = true;
            QFile other(to);
            QVERIFY(other.open(QIODevice::NewOnly));
            other.write("theirs");
        }
    });
    QCOMPARE(f.ops.moveItems({item}, dest).done.size(), 1);
    QCOMPARE(f.tree.read(QStringLiteral("dest/x.txt")), QByteArray("theirs"));
    QCOMPARE(f.tree.read(QStringLiteral("dest/x 2.txt")), QByteArray("mine"));

    // The single rename picks no other name: it refuses.
    raced = false;
    const QString other = f.tree.file(QStringLiteral("y.txt"), "y");
    const Result<QString> renamed = f.ops.renameItem(other, QStringLiteral("z.txt"));
    QVERIFY(!renamed);
    QCOMPARE(renamed.error().code, EEXIST);
    QCOMPARE(f.tree.read(QStringLiteral("z.txt")), QByteArray("theirs"));
    QCOMPARE(f.tree.read(QStringLiteral("y.txt")), QByteArray("y"));
}

void TestFileOpsSafety::nameTakenJustBeforeAPasteNamesItsCopyIsKept_data()
{
    QTest::addColumn<bool>("unnamed"); // whether the file system makes files with no name
    QTest::newRow("a copy with no name") << true;
    QTest::newRow("a copy under a hidden name") << false;
}

// Another program takes the copy's name after the paste found it free: its file stays,
// and the copy takes the next free name.
void TestFileOpsSafety::nameTakenJustBeforeAPasteNamesItsCopyIsKept()
{
    QFETCH(bool, unnamed);
    FileOpsFixture f;
    f.fileSystem.setAnonymousFiles(unnamed);
    const QString dest = f.tree.folder(QStringLiteral("dest"));
    const QString item = f.tree.file(QStringLiteral("x.txt"), "mine");
    const QString taken = f.tree.path(QStringLiteral("dest/x.txt"));
    const FileSystemCall naming = unnamed ? FileSystemCall::NameFile : FileSystemCall::Rename;
    int raced = 0;
    f.fileSystem.setBeforeCall([&](FileSystemCall call, const QString &path) {
        // A rename is known by the hidden path it starts from.
        const bool ontoTaken = unnamed ? path == taken : path.contains(u"/.x.txt.part-");
        if (call == naming && ontoTaken && raced++ == 0) {
            QFile other(taken);
            QVERIFY(other.open(QIODevice::NewOnly));
            other.write("theirs");
        }
    });
    QCOMPARE(f.ops.copyItems({item}, dest).done,
             QStringList{f.tree.path(QStringLiteral("dest/x 2.txt"))});
    QCOMPARE(raced, unnamed ? 1 : 2);
    QCOMPARE(f.tree.read(QStringLiteral("dest/x.txt")), QByteArray("theirs"));
    QCOMPARE(f.tree.read(QStringLiteral("dest/x 2.txt")), QByteArray("mine"));
    QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("x 2.txt"), QStringLiteral("x.txt")}));
}

void TestFileOpsSafety::moveAcrossFileSystemsCopiesThenRemoves()
{
    FileOpsFixture f;
    f.fileSystem.setRenameBetweenFoldersError(EXDEV);
    const QString dest = f.tree.folder(QStringLiteral("other-volume"));
    const QString folder = f.tree.folder(QStringLiteral("Project"));
    f.tree.file(QStringLiteral("Project/a.txt"), "a");
    f.tree.file(QStringLiteral("Project/sub/b.txt"), "b");
    f.tree.symlink(QStringLiteral("Project/link"), QStringLiteral("a.txt"));

    const BatchOutcome<QString> moved = f.ops.moveItems({folder}, dest);
    QCOMPARE(moved.done, QStringList{f.tree.path(QStringLiteral("other-volume/Project"))});
    QVERIFY(!moved.hasFailures());
    QVERIFY(!f.tree.exists(QStringLiteral("Project")));
    QCOMPARE(f.tree.read(QStringLiteral("other-volume/Project/sub/b.txt")), QByteArray("b"));
    QVERIFY(QFileInfo(f.tree.path(QStringLiteral("other-volume/Project/link"))).isSymLink());
}

// An entry removed from a folder while the folder is pasted, after the folder was listed
// (the walk then finds it gone when it comes to it, or when it opens it): the rest of the
// folder is copied, and the entry alone is reported, as missing.
void TestFileOpsSafety::entryRemovedDuringAFolderCopyFailsAlone_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("atOpen");
    QTest::newRow("a file, after the listing") << QStringLiteral("Project/b.txt") << false;
    QTest::newRow("a folder, after the listing") << QStringLiteral("Project/sub") << false;
    QTest::newRow("a link, after the listing") << QStringLiteral("Project/link") << false;
    QTest::newRow("a file, as its copy opens it") << QStringLiteral("Project/b.txt") << true;
}

void TestFileOpsSafety::entryRemovedDuringAFolderCopyFailsAlone()
{
    QFETCH(QString, removed);
    QFETCH(bool, atOpen);
    FileOpsFixture f;
    const QString dest = f.tree.folder(QStringLiteral("dest"));
    const QString folder = f.tree.folder(QStringLiteral("Project"));
    f.tree.file(QStringLiteral("Project/a.txt"), "a");
    f.tree.file(QStringLiteral("Project/b.txt"), "b");
    f.tree.file(QStringLiteral("Project/sub/c.txt"), "c");
    f.tree.file(QStringLiteral("Project/z.txt"), "z");
    f.tree.symlink(QStringLiteral("Project/link"), QStringLiteral("a.txt"));
    const QString gone = f.tree.path(removed);
    const auto remove = [&] {
        const QFileInfo entry(gone);
        QVERIFY(entry.isDir() && !entry.isSymLink() ? QDir(gone).removeRecursively()
                                                    : QFile::remove(gone));
    };
    if (atOpen) {
        f.fileSystem.setBeforeCall([&](FileSystemCall call, const QString &path) {
            if (call == FileSystemCall::CopyFile && path == gone)
                remove();
        });
    } else {
        f.fileSystem.setAfterReadDirectory([&](Platform::DirectoryNames &names) {
            for (qsizetype i = 0; i < names.size(); ++i)
                if (names.at(i) == "z.txt")
                    remove();
        });
    }

    const BatchOutcome<QString> copied = f.ops.copyItems({folder}, dest);
    QCOMPARE(copied.done, QStringList{f.tree.path(QStringLiteral("dest/Project"))});
    QCOMPARE(FileOpsFixture::failureCodes(copied),
             (QList<FileOpsFixture::FailureCode>{{gone, ENOENT, {}}}));
    QVERIFY(!f.tree.exists(QStringLiteral("dest/") + removed));
    for (const QString &kept :
         {QStringLiteral("Project/a.txt"), QStringLiteral("Project/b.txt"),
          QStringLiteral("Project/sub/c.txt"), QStringLiteral("Project/z.txt")})
        if (!kept.startsWith(removed))
            QCOMPARE(f.tree.read(QStringLiteral("dest/") + kept), f.tree.read(kept));
}

// A stat, a folder read or a file copy fails part way through a duplicate or a move to
// another file system: the source stays whole, the partial copy goes, and the outcome
// names the item and the entry that failed.
void TestFileOpsSafety::failureInTheMiddleOfACopyLosesNothing_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("entry");
    const auto call = [](FileSystemCall c) { return int(c); };
    for (const bool move : {false, true}) {
        const char *operation = move ? "move across file systems" : "duplicate";
        QTest::addRow("%s: stat of a file", operation)
            << move << call(FileSystemCall::Status) << QStringLiteral("Project/sub/b.txt");
        QTest::addRow("%s: read of a folder", operation)
            << move << call(FileSystemCall::ReadDirectory) << QStringLiteral("Project/sub");
        QTest::addRow("%s: copy of a file", operation)
            << move << call(FileSystemCall::CopyFile) << QStringLiteral("Project/sub/b.txt");
    }
}

void TestFileOpsSafety::failureInTheMiddleOfACopyLosesNothing()
{
    QFETCH(bool, move);
    QFETCH(int, call);
    QFETCH(QString, entry);
    FileOpsFixture f;
    const QString dest = f.tree.folder(QStringLiteral("other-volume"));
    const QString folder = f.tree.folder(QStringLiteral("Project"));
    f.tree.file(QStringLiteral("Project/a.txt"), "a");
    f.tree.file(QStringLiteral("Project/sub/b.txt"), "b");
    f.tree.file(QStringLiteral("Project/sub/c.txt"), "c");
    f.fileSystem.setRenameBetweenFoldersError(EXDEV);
    f.fileSystem.failCall(FileSystemCall(call), f.tree.path(entry), EIO);

    const BatchOutcome<QString> outcome =
        move ? f.ops.moveItems({folder}, dest) : f.ops.duplicateItems({folder});
    QVERIFY(outcome.done.isEmpty());
    QCOMPARE(FileOpsFixture::failureCodes(outcome),
             (QList<FileOpsFixture::FailureCode>{{folder, EIO, f.tree.path(entry)}}));
    QCOMPARE(f.tree.read(QStringLiteral("Project/a.txt")), QByteArray("a"));
    QCOMPARE(f.tree.read(QStringLiteral("Project/sub/b.txt")), QByteArray("b"));
    QCOMPARE(f.tree.read(QStringLiteral("Project/sub/c.txt")), QByteArray("c"));
    QVERIFY(!f.tree.exists(QStringLiteral("other-volume/Project")));
    QVERIFY(!f.tree.exists(QStringLiteral("Project copy")));
    QCOMPARE(f.posts, 0);
}

// A copy is cut short while a file's contents are being written: until then nothing
// shows under the copy's name (the program might be killed at that moment and leave it
// looking complete), only a hidden partial beside it, or nothing at all for a file
// pasted where files can have no name; once the copy fails, that goes too, and nothing
// of it stays on record.
void TestFileOpsSafety::copyCutShortNeverShowsUnderItsName_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("cutAt");
    QTest::addColumn<QString>("folder"); // where the copy goes
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<bool>("unnamed"); // whether the file system makes files with no name
    const QString file = QStringLiteral("big.bin");
    const QString folder = QStringLiteral("Project");
    const QString last = QStringLiteral("Project/sub/c.txt");
    const QString dest = QStringLiteral("other-volume");
    QTest::newRow("duplicate a file")
        << "duplicate" << file << file << QString() << QStringLiteral("big copy.bin") << true;
    QTest::newRow("paste a file") << "paste" << file << file << dest << file << true;
    QTest::newRow("paste a file where files have a name from the start")
        << "paste" << file << file << dest << file << false;
    QTest::newRow("paste a folder") << "paste" << folder << last << dest << folder << true;
    QTest::newRow("move a file across file systems")
        << "move" << file << file << dest << file << true;
    QTest::newRow("move a folder across file systems")
        << "move" << folder << last << dest << folder << true;
}

void TestFileOpsSafety::copyCutShortNeverShowsUnderItsName()
{
    QFETCH(QString, operation);
    QFETCH(QString, item);
    QFETCH(QString, cutAt);
    QFETCH(QString, folder);
    QFETCH(QString, copyName);
    QFETCH(bool, unnamed);
    FileOpsFixture f;
    f.fileSystem.setAnonymousFiles(unnamed);
    f.tree.file(QStringLiteral("big.bin"), QByteArray(256 * 1024, 'b'));
    f.tree.file(QStringLiteral("Project/a.txt"), "a");
    f.tree.file(QStringLiteral("Project/sub/b.txt"), "b");
    f.tree.file(QStringLiteral("Project/sub/c.txt"), "c");
    const QString destination = f.tree.folder(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList before = QDir(destination).entryList(all);
    f.fileSystem.setRenameBetweenFoldersError(EXDEV);
    f.fileSystem.failCall(FileSystemCall::CopyData, f.tree.path(cutAt), EIO);
    QStringList atTheCut;
    f.fileSystem.setBeforeCall([&](FileSystemCall call, const QString &path) {
        if (call == FileSystemCall::CopyData && path == f.tree.path(cutAt))
            atTheCut = QDir(destination).entryList(all);
    });

    const QString source = f.tree.path(item);
    const BatchOutcome<QString> outcome =
        operation == QLatin1String("duplicate") ? f.ops.duplicateItems({source})
        : operation == QLatin1String("paste")   ? f.ops.copyItems({source}, destination)
                                                : f.ops.moveItems({source}, destination);
    QCOMPARE(FileOpsFixture::failureCodes(outcome),
             (QList<FileOpsFixture::FailureCode>{{source, EIO, f.tree.path(cutAt)}}));
    QVERIFY2(!atTheCut.contains(copyName), qPrintable(atTheCut.join(u',')));
    const QStringList added = QStringList(atTheCut).filter(QRegularExpression(
        QStringLiteral("^\\.%1\\.part-[0-9a-z]+$").arg(QRegularExpression::escape(item))));
    // Only a paste, with its sources' kinds known beforehand, copies a file with no name.
    const int shown =
        unnamed && operation == QLatin1String("paste") && item.endsWith(u".bin") ? 0 : 1;
    QCOMPARE(added.size(), shown);
    QCOMPARE(atTheCut.size(), before.size() + shown);
    QCOMPARE(QDir(destination).entryList(all), before);
    QCOMPARE(f.tree.read(cutAt),
             cutAt.endsWith(QLatin1String(".bin")) ? QByteArray(256 * 1024, 'b') : QByteArray("c"));
    const QString records = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Velmora/partials");
    QCOMPARE(QDir(records).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Files are saved into a folder, or written to, while it is copied to another file
// system: they stay in the source with the folders that hold them, everything else
// moves, and the move is reported as not complete.
// A disk that fails the flush of a copy (its file before the name is given, or its folder
// after): the copy is reported failed, a move keeps its source, and a file whose data
// never reached the disk is never shown under its name.
void TestFileOpsSafety::flushThatFailsBeforeTheCopyIsSureLosesNothing_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("call");   // the flush that fails, in the destination folder
    QTest::addColumn<bool>("named"); // whether the copy may get its name before the failure
    const QString file = QStringLiteral("big.bin");
    const QString folder = QStringLiteral("Project");
    const int fileFlush = int(FileSystemCall::SyncFile);
    const int folderFlush = int(FileSystemCall::SyncFolder);
    QTest::newRow("move a file: its flush") << true << file << fileFlush << false;
    QTest::newRow("move a file: the folder's flush") << true << file << folderFlush << true;
    QTest::newRow("move a folder: the folder's flush") << true << folder << folderFlush << true;
    QTest::newRow("paste a file: its flush") << false << file << fileFlush << false;
    QTest::newRow("paste a folder: the folder's flush") << false << folder << folderFlush << true;
}

void TestFileOpsSafety::flushThatFailsBeforeTheCopyIsSureLosesNothing()
{
    QFETCH(bool, move);
    QFETCH(QString, item);
    QFETCH(int, call);
    QFETCH(bool, named);
    FileOpsFixture f;
    f.tree.file(QStringLiteral("big.bin"), QByteArray(256 * 1024, 'b'));
    f.tree.file(QStringLiteral("Project/a.txt"), "a");
    f.tree.file(QStringLiteral("Project/sub/b.txt"), "b");
    const QString destination = f.tree.folder(QStringLiteral("other-volume"));
    f.fileSystem.setRenameBetweenFoldersError(EXDEV);
    f.fileSystem.failCall(FileSystemCall(call), destination, EIO);

    const QString source = f.tree.path(item);
    const BatchOutcome<QString> outcome =
        move ? f.ops.moveItems({source}, destination) : f.ops.copyItems({source}, destination);
    QVERIFY(outcome.done.isEmpty());
    QCOMPARE(FileOpsFixture::failedPaths(outcome), QStringList{source});
    QCOMPARE(outcome.failures.first().error.code, EIO);
    QCOMPARE(f.tree.read(QStringLiteral("big.bin")), QByteArray(256 * 1024, 'b'));
    QCOMPARE(f.tree.read(QStringLiteral("Project/a.txt")), QByteArray("a"));
    QCOMPARE(f.tree.read(QStringLiteral("Project/sub/b.txt")), QByteArray("b"));
    if (!named)
        QCOMPARE(QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
}

void TestFileOpsSafety::moveAcrossFileSystemsKeepsWhatChangedDuringTheCopy_data()
{
    QTest::addColumn<QString>("changed");
    QTest::addColumn<int>("error");
    QTest::newRow("file added") << QStringLiteral("Project/sub/autosave.txt") << ENOTEMPTY;
    QTest::newRow("file written to") << QStringLiteral("Project/sub/b.txt") << EBUSY;
}

void TestFileOpsSafety::moveAcrossFileSystemsKeepsWhatChangedDuringTheCopy()
{
    QFETCH(QString, changed);
    QFETCH(int, error);
    FileOpsFixture f;
    const QString dest = f.tree.folder(QStringLiteral("other-volume"));
    const QString folder = f.tree.folder(QStringLiteral("Project"));
    f.tree.file(QStringLiteral("Project/a.txt"), "a");
    f.tree.file(QStringLiteral("Project/sub/b.txt"), "b");
    f.tree.file(QStringLiteral("Project/sub/c.txt"), "c");
    f.fileSystem.setRenameBetweenFoldersError(EXDEV);
    // The last file of the copy is the moment: b.txt is copied by then.
    const QString lastCopied = f.tree.path(QStringLiteral("Project/sub/c.txt"));
    f.fileSystem.setBeforeCall([&](FileSystemCall call, const QString &path) {
        if (call != FileSystemCall::CopyFile || path != lastCopied)
            return;
        QFile file(f.tree.path(changed));
        QVERIFY(file.open(QIODevice::Append));
        file.write("saved meanwhile");
    });

    const BatchOutcome<QString> outcome = f.ops.moveItems({folder}, dest);
    QVERIFY(outcome.done.isEmpty());
    QCOMPARE(outcome.failures.size(), 1);
    QCOMPARE(outcome.failures[0].path, folder);
    QCOMPARE(outcome.failures[0].error.code, error);
    QVERIFY(f.tree.read(changed).endsWith("saved meanwhile"));
    QVERIFY(!f.tree.exists(QStringLiteral("Project/a.txt")));
    QVERIFY(!f.tree.exists(QStringLiteral("Project/sub/c.txt")));
    QCOMPARE(f.tree.read(QStringLiteral("other-volume/Project/a.txt")), QByteArray("a"));
    QCOMPARE(f.tree.read(QStringLiteral("other-volume/Project/sub/b.txt")), QByteArray("b"));
    QCOMPARE(f.posts, 1);
}

// A folder is replaced by a link to a folder outside the tree just before the walk
// opens it: neither the copy nor the delete reaches what the link points to.
void TestFileOpsSafety::walksNeverFollowAFolderSwappedForALink()
{
    FileOpsFixture f;
    f.tree.file(QStringLiteral("outside/precious.txt"), "keep");
    const QString folder = f.tree.folder(QStringLiteral("Project"));
    f.tree.file(QStringLiteral("Project/sub/b.txt"), "b");
    const auto swapBeforeOpening = [&](const QString &sub) {
        f.fileSystem.setBeforeCall([&f, sub](FileSystemCall call, const QString &path) {
            if (call != FileSystemCall::OpenDirectory || path != sub || !QFileInfo(sub).isDir())
                return;
            QVERIFY(QDir(sub).removeRecursively());
            QVERIFY(QFile::link(f.tree.path(QStringLiteral("outside")), sub));
        });
    };

    swapBeforeOpening(f.tree.path(QStringLiteral("Project/sub")));
    const BatchOutcome<QString> duplicated = f.ops.duplicateItems({folder});
    QVERIFY(duplicated.done.isEmpty());
    QVERIFY(!f.tree.exists(QStringLiteral("Project copy")));

    f.tree.folder(QStringLiteral("Other/sub"));
    swapBeforeOpening(f.tree.path(QStringLiteral("Other/sub")));
    f.ops.deleteItemsPermanently({f.tree.path(QStringLiteral("Other"))});
    QCOMPARE(f.tree.read(QStringLiteral("outside/precious.txt")), QByteArray("keep"));
}

// Names of 200 bytes, 24 levels deep: the paths are longer than PATH_MAX.
void TestFileOpsSafety::treesDeeperThanPathMaxCopyAndDelete()
{
    FileOpsFixture f;
    const QString folder = f.tree.folder(QStringLiteral("Deep"));
    const QByteArray level(200, 'd');
    int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int depth = 0; depth < 24 && fd >= 0; ++depth) {
        QCOMPARE(::mkdirat(fd, level.constData(), 0700), 0);
        const int inner = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = inner;
    }
    QVERIFY(fd >= 0);
    const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY(file >= 0);
    QCOMPARE(::write(file, "deep", 4), ssize_t(4));
    ::close(file);
    ::close(fd);

    const BatchOutcome<QString> copies = f.ops.duplicateItems({folder});
    QCOMPARE(copies.done, QStringList{f.tree.path(QStringLiteral("Deep copy"))});
    QVERIFY(!copies.hasFailures());
    const BatchOutcome<QString> deleted =
        f.ops.deleteItemsPermanently(copies.done + QStringList{folder});
    QCOMPARE(deleted.done.size(), 2);
    QVERIFY(!f.tree.exists(QStringLiteral("Deep")));
    QVERIFY(!f.tree.exists(QStringLiteral("Deep copy")));
}

// Deleting walked a tree with every folder above held open: in one deeper than the
// descriptors the process may hold it failed with "too many open files" and left the
// tree behind, as did a failed copy or expansion its partial folder. Each level holds a
// file on either side of its folder, so the walk comes back to every level.
void TestFileOpsSafety::treesDeeperThanTheOpenFilesAllowedAreDeletedWhole()
{
    FileOpsFixture f;
    QString below = QStringLiteral("Deep/");
    f.tree.folder(below);
    for (int level = 0; level < 300; ++level) {
        f.tree.file(below + QStringLiteral("a"), "a");
        f.tree.file(below + QStringLiteral("z"), "z");
        below += QStringLiteral("d/");
        f.tree.folder(below);
    }
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit few{128, limit.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const BatchOutcome<QString> deleted =
        f.ops.deleteItemsPermanently({f.tree.path(QStringLiteral("Deep"))});
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    QCOMPARE(FileOpsFixture::failedPaths(deleted), QStringList());
    QCOMPARE(deleted.done.size(), 1);
    QVERIFY(!f.tree.exists(QStringLiteral("Deep")));
}

// A deep delete closes the folders far above the one it empties and opens them again on
// the way up through "..". A folder moved out of the tree meanwhile leads elsewhere: the
// delete stops there rather than remove from whatever folder holds it now.
void TestFileOpsSafety::deepDeleteStopsAtAFolderMovedOutOfItsParent()
{
    FileOpsFixture f;
    QString below = QStringLiteral("Deep");
    for (int level = 0; level < 40; ++level)
        below += QStringLiteral("/d");
    f.tree.folder(below);
    // Nine levels down: among the deepest kept open, with the folder above it closed.
    const QString closedAbove = f.tree.path(QStringLiteral("Deep/d/d/d/d/d/d/d/d"));
    bool moved = false;
    f.fileSystem.setBeforeCall([&](FileSystemCall call, const QString &) {
        if (call != FileSystemCall::Remove || std::exchange(moved, true))
            return;
        QVERIFY(QDir().rename(closedAbove + QStringLiteral("/d"),
                              f.tree.path(QStringLiteral("Moved"))));
    });

    const BatchOutcome<QString> deleted =
        f.ops.deleteItemsPermanently({f.tree.path(QStringLiteral("Deep"))});
    QVERIFY(moved);
    QVERIFY(deleted.done.isEmpty());
    QCOMPARE(FileOpsFixture::failureCodes(deleted),
             (QList<FileOpsFixture::FailureCode>{
                 {f.tree.path(QStringLiteral("Deep")), EBUSY, closedAbove}}));
    QVERIFY(QDir(closedAbove).exists());
    QCOMPARE(QDir(f.tree.path(QStringLiteral("Moved")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// What is mounted inside a folder belongs to another file system: deleting the folder
// leaves it and says so.
void TestFileOpsSafety::deleteStaysOnTheTreesFileSystem()
{
    FileOpsFixture f;
    const QString folder = f.tree.folder(QStringLiteral("Project"));
    f.tree.file(QStringLiteral("Project/a.txt"), "a");
    const QString mounted = f.tree.folder(QStringLiteral("Project/mnt"));
    f.tree.file(QStringLiteral("Project/mnt/other.txt"), "other");
    f.fileSystem.setDevice(mounted, dev_t(0xfeed));

    const BatchOutcome<QString> deleted = f.ops.deleteItemsPermanently({folder});
    QVERIFY(deleted.done.isEmpty());
    QCOMPARE(FileOpsFixture::failureCodes(deleted),
             (QList<FileOpsFixture::FailureCode>{{folder, EXDEV, mounted}}));
    QVERIFY(!f.tree.exists(QStringLiteral("Project/a.txt")));
    QCOMPARE(f.tree.read(QStringLiteral("Project/mnt/other.txt")), QByteArray("other"));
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
    const BatchOutcome<QString> outcome =
        f.ops.copyItems({f.tree.path(source)}, f.tree.path(destination));
    const QStringList &copies = outcome.done;
    if (expectedCopy.isEmpty()) {
        QVERIFY(copies.isEmpty());
        QCOMPARE(outcome.failures.size(), 1);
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
    const std::unique_ptr<Platform::ExtendedAttributes> attributes =
        Platform::makeLinuxExtendedAttributes();
    FileTags tags(*attributes);
    QCOMPARE(tags.setTags({QStringLiteral("Red\n6")}, file), 0);
    QCOMPARE(tags.setTags({QStringLiteral("Blue\n4")}, folder), 0);

    const QStringList duplicates = f.ops.duplicateItems({file, folder}).done;
    QCOMPARE(duplicates.size(), 2);
    QCOMPARE(tags.tags(duplicates[0]), QStringList{QStringLiteral("Red\n6")});
    QCOMPARE(tags.tags(duplicates[1]), QStringList{QStringLiteral("Blue\n4")});

    const QStringList pasted = f.ops.copyItems({file}, f.tree.folder(QStringLiteral("dest"))).done;
    QCOMPARE(pasted.size(), 1);
    QCOMPARE(tags.tags(pasted[0]), QStringList{QStringLiteral("Red\n6")});
}

// A file written to while it is copied is copied as it was when it was opened, whole,
// matching the size the copy recorded; the copy never runs on after what it was sized at.
void TestFileOpsSafety::copyTakesAFileAsItWasWhenOpened()
{
    FileOpsFixture f;
    const QByteArray original(4096, 'o');
    const QString file = f.tree.file(QStringLiteral("growing.log"), original);
    const QString dest = f.tree.folder(QStringLiteral("dest"));
    bool grown = false;
    f.fileSystem.setBeforeCall([&](FileSystemCall call, const QString &path) {
        if (call != FileSystemCall::CopyData || path != file || grown)
            return;
        QFile source(file);
        QVERIFY(source.open(QIODevice::Append));
        source.write(QByteArray(1 << 20, 'g'));
        grown = true;
    });
    const BatchOutcome<QString> pasted = f.ops.copyItems({file}, dest);
    QVERIFY(grown);
    QVERIFY(!pasted.hasFailures());
    QCOMPARE(f.tree.read(QStringLiteral("dest/growing.log")), original);
}

VEL_TEST_MAIN_CORE(TestFileOpsSafety)
#include "test_file_ops_safety.moc"
