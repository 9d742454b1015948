#include "platform/fake_file_system.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "platform/trash.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;

class TestTrash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void trashesAndPutsBackExactly();
    void putBackNeverReplaces();
    void trashesAndPutsBackANameThatIsNotUtf8();
    void trashesLongNamesUnderShortUniqueNames();
    void sameNameTrashedTwiceComesBackInTurn_data();
    void sameNameTrashedTwiceComesBackInTurn();
    void putBackLeavesAnEntryThatIsNoLongerTheItem_data();
    void putBackLeavesAnEntryThatIsNoLongerTheItem();
    void trashesIntoTheTopOfTheItemsVolume_data();
    void trashesIntoTheTopOfTheItemsVolume();
    void trashesOnATmpfsWithoutATrashFolder();
    void keepsTheFolderSizesOfItsTrashFolder();
    void aTrashFolderNotSafelyOursIsRefused_data();
    void aTrashFolderNotSafelyOursIsRefused();
    void failuresGiveTheirOwnErrno_data();
    void failuresGiveTheirOwnErrno();
    void parsesTrashInfo_data();
    void parsesTrashInfo();
};

void TestTrash::trashesAndPutsBackExactly()
{
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    const QString item = tree.file(QStringLiteral("名前 with space%.txt"), "content");
    const TrashOutcome outcome = trash->moveToTrash(item);
    if (!outcome)
        QSKIP("the desktop Trash is not available here");
    QVERIFY(outcome.value().has_value());
    QVERIFY(!QFileInfo::exists(item));
    QVERIFY(QFileInfo(*outcome.value()).absolutePath().endsWith(QStringLiteral("/Trash/files")));
    QCOMPARE(trash->originalPath(*outcome.value()), std::optional(item));

    const QString infoFolder =
        QFileInfo(QFileInfo(*outcome.value()).absolutePath()).absolutePath() +
        QStringLiteral("/info");
    const QString info = infoFolder + QLatin1Char('/') + QFileInfo(*outcome.value()).fileName() +
                         QStringLiteral(".trashinfo");
    QVERIFY(QFileInfo::exists(info));
    QVERIFY(trash->putBack(*outcome.value(), item));
    QCOMPARE(tree.read(QStringLiteral("名前 with space%.txt")), QByteArray("content"));
    QVERIFY(!QFileInfo::exists(info));
}

void TestTrash::putBackNeverReplaces()
{
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    const QString item = tree.file(QStringLiteral("a.txt"), "old");
    const TrashOutcome outcome = trash->moveToTrash(item);
    if (!outcome)
        QSKIP("the desktop Trash is not available here");
    tree.file(QStringLiteral("a.txt"), "new");
    QCOMPARE(trash->putBack(*outcome.value(), item).error().code, EEXIST);
    QCOMPARE(tree.read(QStringLiteral("a.txt")), QByteArray("new"));
    QVERIFY(QFileInfo::exists(*outcome.value()));
    QCOMPARE(trash->originalPath(*outcome.value()), std::optional(item));
}

// The item trashed is the one named, not its look-alike with a real U+FFFD, and its
// record gives its own name back.
void TestTrash::trashesAndPutsBackANameThatIsNotUtf8()
{
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    const QString item = tree.root() + QLatin1Char('/') + PathCodec::decode("bad\xff.txt");
    tree.file(QStringLiteral("bad\uFFFD.txt"), "twin");
    const Result<Directory> opened = fileSystem->openDirectory(tree.root());
    QVERIFY(opened);
    const Directory &folder = *opened;
    QVERIFY(fileSystem->makeDirectoryAt(folder, "bad\xff.txt", 0700));

    const TrashOutcome outcome = trash->moveToTrash(item);
    if (!outcome)
        QSKIP("the desktop Trash is not available here");
    QVERIFY(outcome.value().has_value());
    QVERIFY(PathCodec::hasUndecodableBytes(*outcome.value()));
    QCOMPARE(tree.read(QStringLiteral("bad\uFFFD.txt")), QByteArray("twin"));
    QCOMPARE(trash->originalPath(*outcome.value()), std::optional(item));
    QVERIFY(trash->putBack(*outcome.value(), item));
    const Result<EntryStatus> status = fileSystem->status(item, Links::DontFollow);
    QVERIFY(status && status->isDirectory());
    // Qt's temporary folder cannot name it to remove it.
    QVERIFY(fileSystem->removeAt(folder, "bad\xff.txt", EntryKind::Folder));
}

// Names whose info record would pass the longest name a folder takes get a shortened,
// unique Trash entry; the record keeps the full path and putting back restores it.
void TestTrash::trashesLongNamesUnderShortUniqueNames()
{
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    // 246, 255 and 247 bytes, with characters of three bytes where the cut falls.
    const QString stem = QString(80, QChar(0x540D));
    const QStringList names{stem + QStringLiteral("ab.txt"),
                            stem + QStringLiteral("abcdefghijklmno"),
                            stem + QStringLiteral("abc.txt")};
    QList<TrashOutcome> outcomes;
    for (const QString &name : names) {
        tree.file(name, name.toUtf8());
        outcomes.append(trash->moveToTrash(tree.path(name)));
    }
    QCOMPARE(names[0].toUtf8().size(), 246);
    QCOMPARE(names[1].toUtf8().size(), 255);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const TrashOutcome &outcome = outcomes[i];
        QVERIFY(outcome);
        QVERIFY(outcome.value());
        QVERIFY(!QFileInfo::exists(tree.path(names[i])));
        const QString entry = QFileInfo(*outcome.value()).fileName();
        QVERIFY(entry.toUtf8().size() + 10 <= 255);
        QVERIFY(entry.toUtf8().isValidUtf8());
        QCOMPARE(trash->originalPath(*outcome.value()), std::optional(tree.path(names[i])));
    }
    // The first and the last shorten to the same name; the last gets a number.
    QVERIFY(outcomes[0].value() != outcomes[2].value());
    QVERIFY(outcomes[0].value()->endsWith(QStringLiteral(".txt")));
    QVERIFY(outcomes[2].value()->endsWith(QStringLiteral(" 2.txt")));

    for (qsizetype i = 0; i < names.size(); ++i)
        QVERIFY(trash->putBack(*outcomes[i].value(), tree.path(names[i])));
    for (const QString &name : names)
        QCOMPARE(tree.read(name), name.toUtf8());
}

namespace {

// The info record of a Trash entry.
QString infoPathOf(const QString &location)
{
    const QFileInfo entry(location);
    return QFileInfo(entry.absolutePath()).absolutePath() + QStringLiteral("/info/") +
           entry.fileName() + QStringLiteral(".trashinfo");
}

// Makes the folder count as the top of a disk other than the home folder's.
bool onAVolumeOfItsOwn(FakeFileSystem &fileSystem, const QString &folder)
{
    const Result<EntryStatus> home = fileSystem.status(folder, Links::DontFollow);
    if (!home)
        return false;
    fileSystem.setDevice(folder, home->device + 1);
    return true;
}

QByteArray recordedPathLine(const QString &location)
{
    QFile info(infoPathOf(location));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : info.readAll().split('\n'))
        if (line.startsWith("Path="))
            return line.mid(5);
    return {};
}

} // namespace

// An item trashed while an entry of its name is in the Trash gets an entry of its own,
// reported exactly, so that undoing the later trash brings back the later item; names
// near the length limit shorten where the number would not fit.
void TestTrash::sameNameTrashedTwiceComesBackInTurn_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("short name") << QStringLiteral("d.txt");
    QTest::newRow("no extension") << QStringLiteral("Notes");
    QTest::newRow("244 bytes") << QString(240, QLatin1Char('n')) + QStringLiteral(".txt");
    QTest::newRow("245 bytes") << QString(241, QLatin1Char('n')) + QStringLiteral(".txt");
    QTest::newRow("255 bytes, cut inside a character")
        << QStringLiteral("xy") + QString(83, QChar(0x540D)) + QStringLiteral(".txt");
}

void TestTrash::sameNameTrashedTwiceComesBackInTurn()
{
    QFETCH(QString, name);
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    const QString item = tree.path(name);
    QList<TrashOutcome> outcomes;
    for (const char *content : {"first", "second"}) {
        tree.file(name, content);
        outcomes.append(trash->moveToTrash(item));
        QVERIFY(outcomes.last());
        QVERIFY(outcomes.last().value());
        QVERIFY(!QFileInfo::exists(item));
        QCOMPARE(trash->originalPath(*outcomes.last().value()), std::optional(item));
        QVERIFY(QFileInfo(infoPathOf(*outcomes.last().value())).fileName().toUtf8().size() <= 255);
    }
    QVERIFY(outcomes[0].value() != outcomes[1].value());

    QVERIFY(trash->putBack(*outcomes[1].value(), item));
    QCOMPARE(tree.read(name), QByteArray("second"));
    QVERIFY(QFile::rename(item, tree.path(QStringLiteral("kept"))));
    QVERIFY(trash->putBack(*outcomes[0].value(), item));
    QCOMPARE(tree.read(name), QByteArray("first"));
}

// Between a trash and its undo the Trash may be emptied by another program, and another
// item trashed under the same entry name. Putting back then finds that the entry is not
// the item any more and leaves it, with its record, where it is.
void TestTrash::putBackLeavesAnEntryThatIsNoLongerTheItem_data()
{
    QTest::addColumn<bool>("removeEntry");
    QTest::addColumn<bool>("removeRecord");
    QTest::addColumn<bool>("otherItemTakesTheEntry");
    QTest::newRow("trash emptied") << true << true << false;
    QTest::newRow("trash emptied, then another folder's item of that name trashed")
        << true << true << true;
    QTest::newRow("record gone, entry left") << false << true << false;
}

void TestTrash::putBackLeavesAnEntryThatIsNoLongerTheItem()
{
    QFETCH(bool, removeEntry);
    QFETCH(bool, removeRecord);
    QFETCH(bool, otherItemTakesTheEntry);
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    const QString item = tree.file(QStringLiteral("ours/e.txt"), "ours");
    const TrashOutcome ours = trash->moveToTrash(item);
    QVERIFY(ours);
    QVERIFY(ours.value());
    if (removeEntry)
        QVERIFY(QFile::remove(*ours.value()));
    if (removeRecord)
        QVERIFY(QFile::remove(infoPathOf(*ours.value())));
    const QString other = tree.file(QStringLiteral("theirs/e.txt"), "theirs");
    if (otherItemTakesTheEntry) {
        const TrashOutcome theirs = trash->moveToTrash(other);
        QCOMPARE(theirs.value(), ours.value());
    }

    QCOMPARE(trash->putBack(*ours.value(), item).error().code, ENOENT);
    QVERIFY(!QFileInfo::exists(item));
    if (otherItemTakesTheEntry) {
        QFile entry(*ours.value());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.readAll(), QByteArray("theirs"));
        QCOMPARE(trash->originalPath(*ours.value()), std::optional(other));
    }
    if (!removeEntry)
        QVERIFY(QFileInfo::exists(*ours.value()));
}

enum class SharedTrash
{
    None,
    Sticky,
    NotSticky,
    LinkToSticky
};

// An item on another volume goes to that volume's top: its shared ".Trash" folder when
// that is a real folder with the sticky bit, else a ".Trash-UID" of the user's own made
// with mode 0700; long and short names alike. The volume is the test's folder, which the
// fake file system reports on a device of its own.
void TestTrash::trashesIntoTheTopOfTheItemsVolume_data()
{
    const QString uid = QString::number(::getuid());
    QTest::addColumn<SharedTrash>("shared");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no shared trash") << SharedTrash::None << QStringLiteral(".Trash-") + uid;
    QTest::newRow("shared trash with the sticky bit")
        << SharedTrash::Sticky << QStringLiteral(".Trash/") + uid;
    QTest::newRow("shared trash without the sticky bit")
        << SharedTrash::NotSticky << QStringLiteral(".Trash-") + uid;
    QTest::newRow("shared trash that is a link")
        << SharedTrash::LinkToSticky << QStringLiteral(".Trash-") + uid;
}

void TestTrash::trashesIntoTheTopOfTheItemsVolume()
{
    QFETCH(SharedTrash, shared);
    QFETCH(QString, expected);
    TestSupport::TempTree tree;
    FakeFileSystem fileSystem;
    QVERIFY(onAVolumeOfItsOwn(fileSystem, tree.root()));
    const auto trash = makeDesktopTrash(fileSystem);
    const QString sticky =
        tree.folder(shared == SharedTrash::LinkToSticky ? QStringLiteral("elsewhere")
                                                        : QStringLiteral(".Trash"));
    if (shared == SharedTrash::None)
        QVERIFY(QDir(sticky).removeRecursively());
    else
        QCOMPARE(::chmod(QFile::encodeName(sticky).constData(),
                         shared == SharedTrash::NotSticky ? 0777 : 01777),
                 0);
    if (shared == SharedTrash::LinkToSticky)
        tree.symlink(QStringLiteral(".Trash"), sticky);

    for (const QString &name : {QStringLiteral("a b.txt"), QString(250, QLatin1Char('l'))}) {
        const QString item = tree.file(QStringLiteral("sub/") + name, "x");
        const TrashOutcome outcome = trash->moveToTrash(item);
        QVERIFY(outcome);
        QVERIFY(outcome.value());
        QCOMPARE(QFileInfo(*outcome.value()).absolutePath(),
                 tree.path(expected + QStringLiteral("/files")));
        QCOMPARE(recordedPathLine(*outcome.value()),
                 QUrl::toPercentEncoding(QStringLiteral("sub/") + name, "/"));
        QCOMPARE(trash->originalPath(*outcome.value()), std::optional(item));
        QVERIFY(trash->putBack(*outcome.value(), item));
        QCOMPARE(tree.read(QStringLiteral("sub/") + name), QByteArray("x"));
    }
    if (shared != SharedTrash::Sticky)
        QCOMPARE(TestSupport::modeOf(tree.path(expected)), 0700);
}

// A tmpfs has no Trash folder until one is made; trashing there makes the user's own at
// its top, for every name. Needs a tmpfs apart from the data folder's file system.
void TestTrash::trashesOnATmpfsWithoutATrashFolder()
{
    const QString dataFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(dataFolder);
    struct stat data
    {
    };
    struct stat shm
    {
    };
    if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 ||
        ::stat(QFile::encodeName(dataFolder).constData(), &data) != 0 || shm.st_dev == data.st_dev)
        QSKIP("no writable tmpfs apart from the data folder here");
    const QString own = QStringLiteral("/dev/shm/.Trash-") + QString::number(::getuid());
    const bool ownExisted = QFileInfo::exists(own);
    QTemporaryDir folder(QStringLiteral("/dev/shm/velmora-trash-XXXXXX"));
    QVERIFY(folder.isValid());

    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    for (const QString &name : {QStringLiteral("plain.txt"), QString(250, QLatin1Char('l'))}) {
        const QString item = folder.filePath(name);
        QFile file(item);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const TrashOutcome outcome = trash->moveToTrash(item);
        QVERIFY(outcome);
        QVERIFY(outcome.value());
        QVERIFY(outcome.value()->startsWith(own + QStringLiteral("/files/")));
        QVERIFY(trash->putBack(*outcome.value(), item));
        QVERIFY(QFileInfo::exists(item));
    }
    QCOMPARE(TestSupport::modeOf(own), 0700);
    if (!ownExisted)
        QVERIFY(QDir(own).removeRecursively());
}

// Other programs total a Trash folder from its "directorysizes" cache: a folder trashed
// gets a line (its disk usage, its record's time, its percent-encoded entry name) beside
// the lines others wrote, and loses it when put back; a file gets none.
void TestTrash::keepsTheFolderSizesOfItsTrashFolder()
{
    TestSupport::TempTree tree;
    FakeFileSystem fileSystem;
    QVERIFY(onAVolumeOfItsOwn(fileSystem, tree.root()));
    const auto trash = makeDesktopTrash(fileSystem);
    const QString own = QStringLiteral(".Trash-") + QString::number(::getuid());
    const QByteArray others = "8192 1700000000 their%20folder\n";
    tree.file(own + QStringLiteral("/directorysizes"), others);
    const QString folder = tree.folder(QStringLiteral("sub/my folder"));
    tree.file(QStringLiteral("sub/my folder/.hidden/data"), QByteArray(20000, 'x'));
    const QString file = tree.file(QStringLiteral("sub/plain.txt"), "x");

    const TrashOutcome trashedFolder = trash->moveToTrash(folder);
    const TrashOutcome trashedFile = trash->moveToTrash(file);
    QVERIFY(trashedFolder && trashedFolder.value() && trashedFile && trashedFile.value());
    const QList<QByteArray> lines = tree.read(own + QStringLiteral("/directorysizes")).split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0) + '\n', others);
    QVERIFY(lines.at(2).isEmpty());
    const QList<QByteArray> fields = lines.at(1).split(' ');
    QCOMPARE(fields.size(), 3);
    QVERIFY(fields.at(0).toLongLong() >= 20000);
    QCOMPARE(fields.at(1).toLongLong(),
             QFileInfo(infoPathOf(*trashedFolder.value())).lastModified().toSecsSinceEpoch());
    QCOMPARE(fields.at(2), QByteArray("my%20folder"));

    QVERIFY(trash->putBack(*trashedFolder.value(), folder));
    QCOMPARE(tree.read(own + QStringLiteral("/directorysizes")), others);
}

// The ".Trash-UID" folder at the top of another volume is refused when it is not safely
// the user's: a link (to a folder the user owns, or not), or a file. Nothing moves, and
// the failure says that the volume has no Trash to use.
void TestTrash::aTrashFolderNotSafelyOursIsRefused_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("a link to a folder of the user's") << QStringLiteral("link");
    QTest::newRow("a file") << QStringLiteral("file");
    QTest::newRow("one that cannot be made") << QStringLiteral("unmade");
}

void TestTrash::aTrashFolderNotSafelyOursIsRefused()
{
    QFETCH(QString, planted);
    TestSupport::TempTree tree;
    FakeFileSystem fileSystem;
    QVERIFY(onAVolumeOfItsOwn(fileSystem, tree.root()));
    const QString own = QStringLiteral(".Trash-") + QString::number(::getuid());
    if (planted == QStringLiteral("link")) {
        tree.folder(QStringLiteral("elsewhere/files"));
        tree.folder(QStringLiteral("elsewhere/info"));
        tree.symlink(own, tree.path(QStringLiteral("elsewhere")));
    } else if (planted == QStringLiteral("file")) {
        tree.file(own, "not a folder");
    } else {
        fileSystem.failCall(FileSystemCall::MakeDirectory,
                            tree.path(own + QStringLiteral("/files")), EACCES);
    }
    const QString item = tree.file(QStringLiteral("sub/a.txt"), "x");
    const auto trash = makeDesktopTrash(fileSystem);
    const TrashOutcome outcome = trash->moveToTrash(item);
    QCOMPARE(outcome.error().code, ENOTSUP);
    QCOMPARE(tree.read(QStringLiteral("sub/a.txt")), QByteArray("x"));
    QVERIFY(QDir(tree.path(QStringLiteral("elsewhere/files"))).isEmpty());
}

void TestTrash::failuresGiveTheirOwnErrno_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << QStringLiteral("gone.txt") << ENOENT;
    QTest::newRow("below a file") << QStringLiteral("file.txt/inner") << ENOTDIR;
    QTest::newRow("missing, long name") << QString(250, QLatin1Char('x')) << ENOENT;
}

void TestTrash::failuresGiveTheirOwnErrno()
{
    QFETCH(QString, relative);
    QFETCH(int, error);
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    tree.file(QStringLiteral("file.txt"), "x");
    const TrashOutcome outcome = trash->moveToTrash(tree.path(relative));
    QCOMPARE(outcome.error().code, error);
}

void TestTrash::parsesTrashInfo_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected"); // empty: no path
    QTest::newRow("absolute, percent-encoded")
        << QByteArray("[Trash Info]\nPath=/home/u/a%20b%25.txt\nDeletionDate=2024-01-01T10:00:00\n")
        << QStringLiteral("/home/u/a b%.txt");
    QTest::newRow("relative to the volume top")
        << QByteArray("[Trash Info]\nPath=docs/x\n") << QStringLiteral("/media/disk/docs/x");
    QTest::newRow("UTF-8 bytes") << QByteArray("[Trash Info]\nPath=/t/%E5%90%8D\n")
                                 << QStringLiteral("/t/名");
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("[Trash Info]\nPath=/t/caf%E9\n") << PathCodec::decode("/t/caf\xe9");
    QTest::newRow("other group") << QByteArray("[Other]\nPath=/x\n") << QString();
    QTest::newRow("encoded NUL") << QByteArray("[Trash Info]\nPath=/x%00y\n") << QString();
}

void TestTrash::parsesTrashInfo()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    const std::optional<QString> path = parseTrashInfo(contents, QStringLiteral("/media/disk"));
    QCOMPARE(path.value_or(QString()), expected);
}

VEL_TEST_MAIN_CORE(TestTrash)
#include "test_trash.moc"
