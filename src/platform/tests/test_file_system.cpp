/*
 * Tests the local file system wrapper on a temporary tree, checking both results and the errno
 * that errorCode pulls from each failure. Copies, renames and naming never replace an existing
 * name, and an EEXIST refusal leaves the old contents. Copies keep the source's permission bits.
 * Calls relative to an open Directory refuse FIFOs and symbolic links instead of following or
 * blocking on them. The last test also runs the fake file system over the same tree and demands
 * the same names and entry types.
 */
#include "platform/fake_file_system.h"
#include "platform/file_system.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;

class TestFileSystem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void renameNeverReplaces();
    void copyIsExclusiveAndKeepsMode();
    void copyWithNoNameShowsOnlyOnceNamedAndKeepsMode_data();
    void copyWithNoNameShowsOnlyOnceNamedAndKeepsMode();
    void copyRefusesFifosAndLinksWithoutBlocking();
    void walkingRefusesLinksAndTheWrongKind();
    void onlyRegularFilesOpenForReading_data();
    void onlyRegularFilesOpenForReading();
    void readingAFolderGivesEachEntrysType();
};

void TestFileSystem::renameNeverReplaces()
{
    const auto fileSystem = makeLocalFileSystem();
    TestSupport::TempTree tree;
    const QString a = tree.file(QStringLiteral("a"), "a");
    const QString b = tree.file(QStringLiteral("b"), "b");
    // Both names exist, so the rename must fail with EEXIST and leave b's contents alone; the
    // rename to the unused name c then succeeds and moves a's contents.
    const Result<void> refused = fileSystem->renameNoReplace(a, b);
    QCOMPARE(errorCode(refused), EEXIST);
    // The message names the call and the path, with the system's text.
    QCOMPARE(refused.error().message,
             QStringLiteral("rename ") + a + QStringLiteral(": ") + systemErrorText(EEXIST));
    QCOMPARE(tree.read(QStringLiteral("b")), QByteArray("b"));
    QVERIFY(fileSystem->renameNoReplace(a, tree.path(QStringLiteral("c"))));
    QCOMPARE(tree.read(QStringLiteral("c")), QByteArray("a"));
}

void TestFileSystem::copyIsExclusiveAndKeepsMode()
{
    const auto fileSystem = makeLocalFileSystem();
    TestSupport::TempTree tree;
    const Result<Directory> opened = fileSystem->openDirectory(tree.root());
    QVERIFY(opened);
    const Directory &folder = *opened;
    const QString script = tree.file(QStringLiteral("script"), "#!/bin/sh\n");
    // 0750 includes execute bits, and the copy's st_mode & 0777 must come out as exactly 0750.
    QVERIFY(::chmod(QFile::encodeName(script).constData(), 0750) == 0);
    const QString taken = tree.file(QStringLiteral("taken"), "keep");
    // copyFileAt takes folder handles plus names relative to them; the target name taken exists,
    // so the copy fails with EEXIST and "keep" stays.
    QCOMPARE(errorCode(fileSystem->copyFileAt(folder, "script", folder, "taken")), EEXIST);
    QCOMPARE(tree.read(QStringLiteral("taken")), QByteArray("keep"));
    const QString copy = tree.path(QStringLiteral("copy"));
    QVERIFY(fileSystem->copyFileAt(folder, "script", folder, "copy"));
    QCOMPARE(tree.read(QStringLiteral("copy")), QByteArray("#!/bin/sh\n"));
    struct stat info
    {
    };
    QVERIFY(::stat(QFile::encodeName(copy).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, 0750u);
}

void TestFileSystem::copyWithNoNameShowsOnlyOnceNamedAndKeepsMode_data()
{
    // Each row pairs a source mode with the umask in force during the copy; the copy must still
    // match the source, though 0666 under 022 would otherwise give 0644 and 0755 under 077 would
    // give 0700.
    QTest::addColumn<uint>("mode");
    QTest::addColumn<uint>("umask");
    QTest::newRow("the umask takes nothing away") << 0750u << 022u;
    QTest::newRow("the umask takes the group's and others' writing away") << 0666u << 022u;
    QTest::newRow("the umask takes everything but the owner's away") << 0755u << 077u;
}

// A copy with no name is in no folder listing until it gets its name, which is never one
// that is taken; closed without one, it is gone. Its mode is the source's, whatever the
// umask would have taken away.
void TestFileSystem::copyWithNoNameShowsOnlyOnceNamedAndKeepsMode()
{
    QFETCH(uint, mode);
    QFETCH(uint, umask);
    const auto fileSystem = makeLocalFileSystem();
    TestSupport::TempTree tree;
    const Result<Directory> opened = fileSystem->openDirectory(tree.root());
    QVERIFY(opened);
    const Directory &folder = *opened;
    const QString source = tree.file(QStringLiteral("source"), "contents");
    QVERIFY(::chmod(QFile::encodeName(source).constData(), mode) == 0);
    tree.file(QStringLiteral("taken"), "keep");
    // Listing taken with hidden names included, to show later that the two unnamed copies added no
    // entry.
    const QStringList before = QDir(tree.root()).entryList(QDir::AllEntries | QDir::Hidden);
    // umask returns the previous mask, which is restored before any QVERIFY could return early and
    // leave the process with the test's mask.
    const mode_t given = ::umask(umask);
    // Two copies: one is closed unnamed to show it vanishes, and the other is named afterwards.
    const Result<int> dropped = fileSystem->copyFileAnonymouslyAt(folder, "source", folder);
    const Result<int> copied = fileSystem->copyFileAnonymouslyAt(folder, "source", folder);
    ::umask(given);
    QVERIFY(dropped && copied);
    QCOMPARE(::close(*dropped), 0);
    QCOMPARE(QDir(tree.root()).entryList(QDir::AllEntries | QDir::Hidden), before);
    // Naming the open copy after an existing file is refused with EEXIST, and the existing file
    // keeps its contents.
    QCOMPARE(errorCode(fileSystem->nameFile(*copied, tree.path(QStringLiteral("taken")))), EEXIST);
    QCOMPARE(tree.read(QStringLiteral("taken")), QByteArray("keep"));
    QVERIFY(fileSystem->nameFile(*copied, tree.path(QStringLiteral("copy"))));
    QCOMPARE(::close(*copied), 0);
    QCOMPARE(tree.read(QStringLiteral("copy")), QByteArray("contents"));
    struct stat info
    {
    };
    QVERIFY(::stat(QFile::encodeName(tree.path(QStringLiteral("copy"))).constData(), &info) == 0);
    // Comparing 07777 also covers the setuid, setgid and sticky bits, so none may appear on the
    // copy beyond the source's.
    QCOMPARE(info.st_mode & 07777, mode);
}

void TestFileSystem::copyRefusesFifosAndLinksWithoutBlocking()
{
    const auto fileSystem = makeLocalFileSystem();
    TestSupport::TempTree tree;
    const Result<Directory> opened = fileSystem->openDirectory(tree.root());
    QVERIFY(opened);
    const Directory &folder = *opened;
    const QString fifo = tree.path(QStringLiteral("fifo"));
    // The FIFO has no writer, so a copy that opened it the ordinary way would block; it must fail
    // instead, as must the copy through the link, and neither may leave out behind.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(!fileSystem->copyFileAt(folder, "fifo", folder, "out"));
    const QString link =
        tree.symlink(QStringLiteral("link"), tree.file(QStringLiteral("target"), "t"));
    QVERIFY(!fileSystem->copyFileAt(folder, "link", folder, "out"));
    QVERIFY(!tree.exists(QStringLiteral("out")));
}

// Inside an open folder nothing follows a link, and removing names the kind it expects.
void TestFileSystem::walkingRefusesLinksAndTheWrongKind()
{
    const auto fileSystem = makeLocalFileSystem();
    TestSupport::TempTree tree;
    tree.file(QStringLiteral("real/inner"), "x");
    tree.symlink(QStringLiteral("link"), tree.path(QStringLiteral("real")));
    const Result<Directory> root = fileSystem->openDirectory(tree.root());
    QVERIFY(root);
    const Directory &folder = *root;
    // openDirectoryAt refuses link even though it points at a real folder.
    QVERIFY(!fileSystem->openDirectoryAt(folder, "link"));
    const Result<Directory> opened = fileSystem->openDirectoryAt(folder, "real");
    QVERIFY(opened);
    const Result<DirectoryNames> names = fileSystem->readDirectory(*opened);
    QVERIFY(names);
    QCOMPARE(names->toList(), QList<QByteArray>{"inner"});
    // removeAt checks the kind first: a folder removed as a file gives EISDIR, a non-empty folder
    // gives ENOTEMPTY, and a link removed as a folder gives ENOTDIR because the link is not
    // followed.
    QCOMPARE(errorCode(fileSystem->removeAt(folder, "real", EntryKind::File)), EISDIR);
    QCOMPARE(errorCode(fileSystem->removeAt(folder, "real", EntryKind::Folder)), ENOTEMPTY);
    QCOMPARE(errorCode(fileSystem->removeAt(folder, "link", EntryKind::Folder)), ENOTDIR);
    // DontFollow reports the link itself, while Follow reports the folder it points to.
    const Result<EntryStatus> own = fileSystem->statusAt(folder, "link", Links::DontFollow);
    QVERIFY(own && own->isSymbolicLink());
    const Result<EntryStatus> followed = fileSystem->statusAt(folder, "link", Links::Follow);
    QVERIFY(followed && followed->isDirectory());
}

void TestFileSystem::onlyRegularFilesOpenForReading_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    // An error of 0 means the open must succeed; other rows name the errno expected.
    QTest::newRow("regular file") << QStringLiteral("file") << 0;
    QTest::newRow("link to a regular file") << QStringLiteral("link") << 0;
    // The FIFO has no writer, so an open that waited for one would hang the test.
    QTest::newRow("FIFO: refused without waiting for a writer") << QStringLiteral("fifo") << EINVAL;
    QTest::newRow("folder") << QStringLiteral("folder") << EINVAL;
    QTest::newRow("missing") << QStringLiteral("missing") << ENOENT;
}

void TestFileSystem::onlyRegularFilesOpenForReading()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    const auto fileSystem = makeLocalFileSystem();
    TestSupport::TempTree tree;
    tree.symlink(QStringLiteral("link"), tree.file(QStringLiteral("file"), "contents"));
    tree.folder(QStringLiteral("folder"));
    QVERIFY(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("fifo"))).constData(), 0600) == 0);
    const Result<int> opened = fileSystem->openRegularFile(tree.path(name));
    if (error != 0) {
        QCOMPARE(errorCode(opened), error);
        return;
    }
    QVERIFY(opened);
    const int fd = *opened;
    // Reading only, and reads wait for the disk again.
    const int flags = ::fcntl(fd, F_GETFL);
    QCOMPARE(flags & O_ACCMODE, O_RDONLY);
    QCOMPARE(flags & O_NONBLOCK, 0);
    // FD_CLOEXEC must be set on the returned descriptor.
    QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    char buffer[16] = {};
    // "contents" is eight bytes, so a 16-byte read returns exactly 8; for the link row this shows
    // the target was opened.
    QCOMPARE(::read(fd, buffer, sizeof buffer), ssize_t(8));
    ::close(fd);
}

// The type comes with each name, stays with it when names are dropped, and the fake
// file system gives what the real one does.
void TestFileSystem::readingAFolderGivesEachEntrysType()
{
    TestSupport::TempTree tree;
    tree.file(QStringLiteral("file"), "x");
    tree.file(QStringLiteral(".hidden"), "x");
    tree.folder(QStringLiteral("folder"));
    tree.symlink(QStringLiteral("link"), tree.path(QStringLiteral("folder")));
    QVERIFY(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("fifo"))).constData(), 0600) == 0);
    // .hidden is left out because names starting with a dot are dropped with keepIf before the
    // comparison.
    const QMap<QByteArray, EntryType> expected{{"file", EntryType::File},
                                               {"folder", EntryType::Folder},
                                               {"link", EntryType::Link},
                                               {"fifo", EntryType::Other}};
    const auto local = makeLocalFileSystem();
    FakeFileSystem fake;
    // The same checks run on both implementations over the same real tree, so the fake must report
    // what the local file system does.
    for (FileSystem *fileSystem :
         {static_cast<FileSystem *>(local.get()), static_cast<FileSystem *>(&fake)}) {
        const Result<Directory> folder = fileSystem->openDirectory(tree.root());
        QVERIFY(folder);
        Result<DirectoryNames> read = fileSystem->readDirectory(*folder);
        QVERIFY(read);
        DirectoryNames &names = *read;
        // keepIf drops entries, and each remaining index must still pair a name with its own type.
        names.keepIf([](QByteArrayView name) { return !name.startsWith('.'); });
        QMap<QByteArray, EntryType> found;
        for (qsizetype i = 0; i < names.size(); ++i)
            found.insert(names.at(i), names.type(i));
        QCOMPARE(found, expected);
    }
    // A name appended without a type reads back as Unknown.
    DirectoryNames made;
    made.append("a");
    QCOMPARE(made.type(0), EntryType::Unknown);
}

VEL_TEST_MAIN_CORE(TestFileSystem)
#include "test_file_system.moc"
