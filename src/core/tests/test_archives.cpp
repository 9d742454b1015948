/*
 * Tests ZIP compression and expansion in Archives on real temporary trees, with a fake file system
 * that can fail chosen calls or run a hook before a rename. Each test builds a tree with TempTree
 * and calls makeZipArchive or extractZipArchive. It then checks the path of the result, the
 * entries read back with readZip or the raw header flags, and that only the expected names are
 * left in the tree. Some tests use raw POSIX calls to make byte names, very deep trees and a
 * lowered descriptor limit. The last test drives the job functions and counts the notifications
 * and beeps they send.
 */
#include "archive_fixture.h"
#include "core/archives.h"
#include "core/notification_center.h"
#include "core/notification_names.h"

#include "platform/fake_file_system.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Core;
using TestSupport::TempTree;

using namespace ArchiveFixture;

// Qt Test runs each private slot as a test; a slot with a _data twin runs once for each row that
// the twin adds.
class TestArchives : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneItemIsNamedAfterIt_data();
    void oneItemIsNamedAfterIt();
    void itemsFromSeveralFoldersKeepTheirOwnNames();
    void linksStayLinksAndSpecialFilesAreLeftOut();
    void anUnreadableItemLeavesNoArchive();
    void aPathLongerThanTheFormatHoldsLeavesNoArchive();
    void aTreeDeeperThanTheOpenFilesAllowedIsArchivedWhole();
    void onlyUtf8NamesAreMarkedAsUtf8();
    void anItemTakingTheNameMeanwhileIsNeverReplaced();
    void expandingGivesTheTreeBackUnderFreeNames();
    void hostileArchiveStaysInsideItsFolder();
    void jobsReloadAlwaysAndBeepOnlyForAFailedCompression();
};

// Each row gives the item to archive, the names already taken beside it, the expected archive name
// and the entry names read back, in order.
void TestArchives::oneItemIsNamedAfterIt_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QByteArrayList>("entries");
    QTest::newRow("a file, without its extension")
        << "report.pdf" << QStringList() << "report.zip" << QByteArrayList{"report.pdf"};
    QTest::newRow("a taken name is numbered")
        << "a.txt" << QStringList{u"a.zip"_s} << "a 2.zip" << QByteArrayList{"a.txt"};
    QTest::newRow("a folder is its own top entry")
        << "Project" << QStringList() << "Project.zip"
        << QByteArrayList{"Project/", "Project/src/", "Project/src/main.c"};
    // A name of 255 characters plus ".zip" would be 259, so the expected archive keeps 251
    // characters and is 255 characters long again.
    const QString longest(255, u'L');
    QTest::newRow("a name as long as a name may be is cut for the extension")
        << longest << QStringList() << QString(251, u'L') + u".zip"_s
        << QByteArrayList{longest.toUtf8() + '/', longest.toUtf8() + "/in.txt"};
}

// Every row builds the same tree, so an item's neighbours are present whichever row runs; only the
// taken names differ between rows.
void TestArchives::oneItemIsNamedAfterIt()
{
    QFETCH(QString, item);
    QFETCH(QStringList, present);
    QFETCH(QString, archive);
    QFETCH(QByteArrayList, entries);
    TempTree tree;
    tree.file(QStringLiteral("report.pdf"), "%PDF");
    tree.file(QStringLiteral("a.txt"), "a");
    tree.file(QStringLiteral("Project/src/main.c"), "int main;");
    tree.file(QString(255, u'L') + u"/in.txt"_s, "in");
    // Taken names hold "taken", and the last check shows the archive never overwrote them.
    for (const QString &name : present)
        tree.file(name, "taken");
    Platform::FakeFileSystem fileSystem;
    // The suggested name goes unused here: a single item gives the archive its own name, in the
    // item's folder.
    const Result<QString> made =
        Archives::makeZipArchive(fileSystem, {tree.path(item)}, QStringLiteral("Archive.zip"));
    QVERIFY(made);
    QCOMPARE(*made, tree.path(archive));
    QCOMPARE(readZip(*made).keys(), entries);
    for (const QString &name : present)
        QCOMPARE(tree.read(name), QByteArray("taken"));
}

// Each item is found by its whole path wherever it lies, equal names are numbered, and
// an item that contains the archive's own folder does not take the archive into itself.
void TestArchives::itemsFromSeveralFoldersKeepTheirOwnNames()
{
    TempTree tree;
    const QString first = tree.file(QStringLiteral("one/inner/notes.txt"), "first");
    const QString second = tree.file(QStringLiteral("two/notes.txt"), "second");
    const QString third = tree.folder(QStringLiteral("one"));
    Platform::FakeFileSystem fileSystem;
    const Result<QString> made =
        Archives::makeZipArchive(fileSystem, {first, second, third}, QStringLiteral("Archive.zip"));
    QVERIFY(made);
    // With several items the archive gets the suggested name and lands beside the first item, in
    // one/inner.
    QCOMPARE(*made, tree.path(QStringLiteral("one/inner/Archive.zip")));
    const Entries entries = readZip(*made);
    // The archive does not appear under one/inner/, and the second notes.txt is renamed to "notes
    // 2.txt".
    QCOMPARE(entries.keys(), (QByteArrayList{"notes 2.txt", "notes.txt", "one/", "one/inner/",
                                             "one/inner/notes.txt"}));
    QCOMPARE(entries.value("notes.txt").data, QByteArray("first"));
    QCOMPARE(entries.value("notes 2.txt").data, QByteArray("second"));
}

void TestArchives::linksStayLinksAndSpecialFilesAreLeftOut()
{
    TempTree tree;
    tree.file(QStringLiteral("secret.txt"), "not to be copied through the link");
    // The link's target is the absolute path of secret.txt; the archive must store that path, not
    // the file's contents.
    tree.symlink(QStringLiteral("box/link"), tree.path(QStringLiteral("secret.txt")));
    const QString fifo = tree.path(QStringLiteral("box/pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Platform::FakeFileSystem fileSystem;
    const Result<QString> made = Archives::makeZipArchive(
        fileSystem, {tree.path(QStringLiteral("box"))}, QStringLiteral("Archive.zip"));
    QVERIFY(made);
    const Entries entries = readZip(*made);
    // Only the folder and the link come back, so the FIFO got no entry.
    QCOMPARE(entries.keys(), (QByteArrayList{"box/", "box/link"}));
    QCOMPARE(entries.value("box/link").type, mode_t(AE_IFLNK));
    // The link entry's data is its target path, as bytes encoded the way the file system encodes
    // names.
    QCOMPARE(entries.value("box/link").data, QFile::encodeName(tree.path(u"secret.txt"_s)));
}

void TestArchives::anUnreadableItemLeavesNoArchive()
{
    TempTree tree;
    tree.file(QStringLiteral("box/a.txt"), "a");
    const QString unreadable = tree.file(QStringLiteral("box/b.txt"), "b");
    Platform::FakeFileSystem fileSystem;
    // Opening b.txt fails with EACCES while a.txt opens normally, so the failure comes partway
    // through the folder.
    fileSystem.failCall(Platform::FileSystemCall::OpenFile, unreadable, EACCES);
    const Result<QString> made = Archives::makeZipArchive(
        fileSystem, {tree.path(QStringLiteral("box"))}, QStringLiteral("Archive.zip"));
    QVERIFY(!made);
    // The error code of the failing call is passed on unchanged in the result.
    QCOMPARE(made.error().code, EACCES);
    // Only the original folder is left: neither an archive nor a temporary file remains beside it.
    QCOMPARE(everything(tree.root()), QStringList{u"box"_s});
}

// The general-purpose flags of every entry, by name, in the central directory and in
// the entry's own header; different flags in the two show as -1.
QMap<QByteArray, int> nameFlags(const QByteArray &zip)
{
    // Reads size bytes at offset at as an unsigned little-endian number, the byte order of ZIP
    // headers; for the two bytes 00 08 it gives 0x0800.
    const auto little = [&](qsizetype at, int size) {
        int value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | quint8(zip.at(at + i));
        return value;
    };
    QMap<QByteArray, int> flags;
    // Each match of the central directory signature starts a central record, and the search
    // resumes four bytes on, past the signature.
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0;
         at = zip.indexOf("PK\x01\x02", at + 4)) {
        // In a central record the name length is at offset 28 and the name starts at offset 46.
        const QByteArray name = zip.mid(at + 46, little(at + 28, 2));
        const int central = little(at + 8, 2);
        // Offset 42 holds where the entry's local header begins, and that header keeps its own
        // flags at offset 6.
        const int own = little(little(at + 42, 4) + 6, 2);
        flags.insert(name, central == own ? central : -1);
    }
    return flags;
}

// A name that is not UTF-8 loses the mark that libarchive gives every name beyond ASCII
// in a UTF-8 locale: marked, other programs refuse the whole archive. Its bytes come
// back as they were.
void TestArchives::onlyUtf8NamesAreMarkedAsUtf8()
{
    TempTree tree;
    // The folder's path is taken as bytes so that names which are not valid UTF-8 can be joined to
    // it unchanged.
    const QByteArray folder = QFile::encodeName(tree.folder(QStringLiteral("names")));
    // As the expectations below show, two of these names are not UTF-8, one is UTF-8 beyond ASCII
    // and one is plain ASCII.
    const QByteArrayList names{"caf\xe9.txt", "na\xc3\xafve.txt", "plain.txt", "\xff\xfe"};
    for (const QByteArray &name : names) {
        const int fd =
            ::open(QByteArray(folder + '/' + name).constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        // Each file holds its own name, so reading it back after expansion checks both the name
        // and the contents.
        QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
        ::close(fd);
    }
    Platform::FakeFileSystem fileSystem;
    const Result<QString> made = Archives::makeZipArchive(
        fileSystem, {tree.path(QStringLiteral("names"))}, QStringLiteral("Archive.zip"));
    QVERIFY(made);
    QFile zip(*made);
    QVERIFY(zip.open(QIODevice::ReadOnly));
    const QMap<QByteArray, int> flags = nameFlags(zip.readAll());
    // Bit 11 of the general-purpose flags, which the ZIP format uses to mark a name as UTF-8.
    constexpr int utf8 = 0x0800;
    QCOMPARE(flags.keys(), (QByteArrayList{"names/", "names/caf\xe9.txt", "names/na\xc3\xafve.txt",
                                           "names/plain.txt", "names/\xff\xfe"}));
    QCOMPARE(flags.value("names/caf\xe9.txt") & utf8, 0);
    QCOMPARE(flags.value("names/\xff\xfe") & utf8, 0);
    QCOMPARE(flags.value("names/na\xc3\xafve.txt") & utf8, utf8);
    QCOMPARE(flags.value("names/plain.txt") & utf8, 0);
    // No entry may have different flags in its central record and local header; nameFlags shows
    // such an entry as -1.
    for (int value : flags)
        QVERIFY(value >= 0);

    const Archives::ExpansionOutcome expanded = Archives::extractZipArchive(fileSystem, *made);
    QVERIFY(expanded);
    const QByteArray into = QFile::encodeName(expanded.expansion->folder) + "/names/";
    for (const QByteArray &name : names) {
        const int fd = ::open(QByteArray(into + name).constData(), O_RDONLY);
        QVERIFY2(fd >= 0, name.toHex().constData());
        // Each name here fits in 16 bytes, so a single read gets the whole file.
        char contents[16] = {};
        const ssize_t got = ::read(fd, contents, sizeof contents);
        ::close(fd);
        QCOMPARE(QByteArray(contents, int(got)), name);
    }
}

// A tree 270 folders deep, of names of 250 bytes: its deepest paths are longer than a
// ZIP archive holds. libarchive wrote past its buffer for them.
void TestArchives::aPathLongerThanTheFormatHoldsLeavesNoArchive()
{
    TempTree tree;
    const QString top = tree.folder(QStringLiteral("deep"));
    // Each step adds only a 251-byte component, but after 270 levels the full path passes 67,000
    // bytes.
    const QByteArray level(250, 'd');
    // Each level is made and opened relative to the descriptor of the level above, because the
    // whole path is too long to pass to the system.
    QList<int> folders{::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY)};
    // The loop stops early if a folder fails to open, and the check that follows then fails.
    for (int depth = 0; depth < 270 && folders.last() >= 0; ++depth) {
        QCOMPARE(::mkdirat(folders.last(), level.constData(), 0755), 0);
        folders.append(::openat(folders.last(), level.constData(), O_RDONLY | O_DIRECTORY));
    }
    QVERIFY(folders.last() >= 0);
    Platform::FakeFileSystem fileSystem;
    const Result<QString> made =
        Archives::makeZipArchive(fileSystem, {top}, QStringLiteral("Archive.zip"));
    // The tree is listed before it is removed, so the list shows what makeZipArchive left behind.
    const QStringList left = everything(tree.root());
    // The temporary folder cannot remove a tree deeper than the system's longest path.
    for (qsizetype i = folders.size() - 1; i > 0; --i) {
        ::close(folders.at(i));
        ::unlinkat(folders.at(i - 1), level.constData(), AT_REMOVEDIR);
    }
    ::close(folders.first());
    // These checks come after the removal because a failed check returns from the test, which
    // would leave the deep tree in place.
    QVERIFY(!made);
    QCOMPARE(made.error().code, ENAMETOOLONG);
    QCOMPARE(left, QStringList{u"deep"_s});
}

// A tree deeper than the descriptors the process may hold: walking it with every folder
// above held open failed with "too many open files". Each level holds a file on either
// side of its folder, so the walk comes back to every level after the deeper ones.
void TestArchives::aTreeDeeperThanTheOpenFilesAllowedIsArchivedWhole()
{
    TempTree tree;
    const QString top = tree.folder(QStringLiteral("deep"));
    // With 300 levels, a walk that held a descriptor open for every folder above would need far
    // more than the 128 descriptors allowed below.
    constexpr int depth = 300;
    QByteArray below = "deep/";
    for (int level = 0; level < depth; ++level) {
        const QString folder = tree.path(QString::fromLatin1(below));
        // The a and z files of each level hold that level's number, so their entries can be
        // matched to their depth.
        tree.file(QString::fromLatin1(below + "a"), QByteArray::number(level));
        tree.file(QString::fromLatin1(below + "z"), QByteArray::number(level));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("d")));
        below += "d/";
    }
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Only the soft limit is lowered, to 128; the hard limit is kept so the original limit can be
    // restored.
    const rlimit few{128, limit.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &few), 0);
    Platform::FakeFileSystem fileSystem;
    const Result<QString> made =
        Archives::makeZipArchive(fileSystem, {top}, QStringLiteral("Archive.zip"));
    // The limit is restored before any check, so a failing check cannot leave the rest of the run
    // with 128 descriptors.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    QVERIFY2(made, qPrintable(made ? QString() : made.error().message));
    const Entries entries = readZip(*made);
    // There is one entry for deep/ plus three per level (a, z and the folder d/), so 300 levels
    // give 901 entries.
    QCOMPARE(entries.size(), 1 + 3 * depth);
    QByteArray folder = "deep/";
    for (int level = 0; level < depth; ++level) {
        QCOMPARE(entries.value(folder + "a").data, QByteArray::number(level));
        QCOMPARE(entries.value(folder + "z").data, QByteArray::number(level));
        folder += "d/";
        QCOMPARE(entries.value(folder).type, mode_t(AE_IFDIR));
    }
}

void TestArchives::anItemTakingTheNameMeanwhileIsNeverReplaced()
{
    TempTree tree;
    const QString item = tree.file(QStringLiteral("a.txt"), "a");
    Platform::FakeFileSystem fileSystem;
    // Only the first rename is disturbed, so the retry under a new name goes through.
    bool first = true;
    // The hook runs just before the fake file system renames the finished archive into place, and
    // puts another file at the target's name first.
    fileSystem.setBeforeRename([&](const QString &, const QString &to) {
        if (first)
            tree.file(to.section(QLatin1Char('/'), -1), "someone else's");
        first = false;
    });
    const Result<QString> made =
        Archives::makeZipArchive(fileSystem, {item}, QStringLiteral("Archive.zip"));
    QVERIFY(made);
    // Finding a.zip taken at the last moment, the archive moves on to the next numbered name.
    QCOMPARE(*made, tree.path(QStringLiteral("a 2.zip")));
    QCOMPARE(tree.read(QStringLiteral("a.zip")), QByteArray("someone else's"));
    // No temporary file from the disturbed attempt remains in the root.
    QCOMPARE(everything(tree.root()), (QStringList{u"a 2.zip"_s, u"a.txt"_s, u"a.zip"_s}));
}

void TestArchives::expandingGivesTheTreeBackUnderFreeNames()
{
    TempTree tree;
    tree.file(QStringLiteral("photos/day/one.jpg"), "jpeg bytes");
    tree.file(QStringLiteral("photos/run.sh"), "#!/bin/sh");
    // The mode is 0740; after expansion the owner's read, write and execute bits must all still be
    // set.
    QFile::setPermissions(tree.path(u"photos/run.sh"_s), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::ReadGroup);
    // The link target is relative, and after expansion it must resolve to the copy of one.jpg
    // inside the expanded tree.
    tree.symlink(QStringLiteral("photos/latest"), QStringLiteral("day/one.jpg"));
    Platform::FakeFileSystem fileSystem;
    const Result<QString> archive = Archives::makeZipArchive(
        fileSystem, {tree.path(QStringLiteral("photos"))}, QStringLiteral("Archive.zip"));
    QVERIFY(archive);
    // Removing the original frees the name photos for the first expansion.
    QDir(tree.path(u"photos"_s)).removeRecursively();

    const Archives::ExpansionOutcome first = Archives::extractZipArchive(fileSystem, *archive);
    QVERIFY(first);
    // The expansion folder takes its name from photos.zip and holds the archived top folder photos
    // inside it.
    QCOMPARE(first.expansion->folder, tree.path(QStringLiteral("photos")));
    QVERIFY(first.expansion->leftOut.isEmpty());
    QCOMPARE(tree.read(QStringLiteral("photos/photos/day/one.jpg")), QByteArray("jpeg bytes"));
    QCOMPARE(QFileInfo(tree.path(u"photos/photos/latest"_s)).symLinkTarget(),
             tree.path(u"photos/photos/day/one.jpg"_s));
    QCOMPARE(TestSupport::modeOf(tree.path(u"photos/photos/run.sh"_s)) & 0700, 0700);

    // The second expansion of the same archive finds photos taken and numbers its folder.
    const Archives::ExpansionOutcome second = Archives::extractZipArchive(fileSystem, *archive);
    QVERIFY(second);
    QCOMPARE(second.expansion->folder, tree.path(QStringLiteral("photos 2")));
    QCOMPARE(everything(tree.root()), (QStringList{u"photos"_s, u"photos 2"_s, u"photos.zip"_s}));
}

// Entries with "..", an absolute path, a link to a folder outside with a file below it
// and a set-id file: everything lands inside the new folder and nothing else changes.
// Links are made last, so the file below the link's name goes into a folder of that
// name, which then keeps the link out. What is left out is counted, and of a name that
// comes twice the later member is kept.
void TestArchives::hostileArchiveStaysInsideItsFolder()
{
    TempTree tree;
    const QString outside = tree.folder(QStringLiteral("outside"));
    const QString archive = tree.path(QStringLiteral("work/hostile.zip"));
    tree.folder(QStringLiteral("work"));
    // Each entry is a name with its type, data and mode; fileEntry makes a regular file, with the
    // mode given where one is passed.
    writeZip(archive, {
                          {"../escape.txt", fileEntry("up")},
                          {QFile::encodeName(outside) + "/absolute.txt", fileEntry("absolute")},
                          {"link", {AE_IFLNK, QFile::encodeName(outside), 0777}},
                          {"link/through.txt", fileEntry("through")},
                          {"setid", fileEntry("#!/bin/sh", 06755)},
                          {"__MACOSX/._good.txt", fileEntry("fork")},
                          {"dir/._meta", fileEntry("fork")},
                          {"pipe", {AE_IFIFO, {}, 0644}},
                          {"./dir/inside.txt", fileEntry("inside")},
                          {"good.txt", fileEntry("good")},
                          {"good.txt", fileEntry("second copy")},
                      });
    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(outcome);
    const QString expanded = outcome.expansion->folder;
    // The expansion folder sits beside the archive and is named after it without ".zip".
    QCOMPARE(expanded, tree.path(QStringLiteral("work/hostile")));
    // Nothing reached outside, either through the absolute name or through the link.
    QCOMPARE(everything(outside), QStringList());
    QCOMPARE(everything(tree.root()), (QStringList{u"outside"_s, u"work"_s}));
    QCOMPARE(everything(tree.path(u"work"_s)), (QStringList{u"hostile"_s, u"hostile.zip"_s}));
    QCOMPARE(everything(expanded), (QStringList{u"dir"_s, u"good.txt"_s, u"link"_s, u"setid"_s}));
    QCOMPARE(everything(tree.path(u"work/hostile/dir"_s)), QStringList{u"inside.txt"_s});
    QCOMPARE(tree.read(QStringLiteral("work/hostile/good.txt")), QByteArray("second copy"));
    const Archives::Expansion &expansion = *outcome.expansion;
    // The two entries counted as outside are the ".." name and the absolute name.
    QCOMPARE(expansion.leftOutCount(Archives::LeftOut::PathOutside), 2);
    // The link is counted as left out because link/through.txt had already made a folder of that
    // name.
    QCOMPARE(expansion.leftOutCount(Archives::LeftOut::LinkTaken), 1);
    QCOMPARE(expansion.leftOutCount(Archives::LeftOut::Metadata), 1);
    // The first member called good.txt is reported as replaced; its contents gave way to "second
    // copy".
    QCOMPARE(expansion.replaced.first, QStringList{u"good.txt"_s});
    QVERIFY(!QFileInfo(tree.path(u"work/hostile/link"_s)).isSymLink());
    QCOMPARE(tree.read(QStringLiteral("work/hostile/link/through.txt")), QByteArray("through"));
    // The set-user-id, set-group-id and sticky bits are all cleared on the written file.
    QCOMPARE(TestSupport::modeOf(tree.path(u"work/hostile/setid"_s)) & 07000, 0);
}

void TestArchives::jobsReloadAlwaysAndBeepOnlyForAFailedCompression()
{
    TempTree tree;
    const QString item = tree.file(QStringLiteral("a.txt"), "a");
    const QString notAnArchive = tree.file(QStringLiteral("b.zip"), "words");
    Platform::FakeFileSystem fileSystem;
    // The failure is registered by path before c.txt exists, and it applies when the job later
    // opens that file.
    fileSystem.failCall(Platform::FileSystemCall::OpenFile, tree.path(u"c.txt"_s), EACCES);
    const QString unreadable = tree.file(QStringLiteral("c.txt"), "c");
    NotificationCenter center;
    int reloads = 0;
    int beeps = 0;
    QList<bool> outcomes;
    QObject context;
    center.observe(Names::tessalineFilesChanged, &context,
                   [&](const Notification &) { ++reloads; });
    // The services carry the file system, the notification center and a beep callback, which the
    // test counts.
    const ArchiveJobServices services{&fileSystem, &center, [&] { ++beeps; }};
    const auto compressed = [&](const Result<QString> &r) { outcomes.append(bool(r)); };

    // The result arrives through the callback, so the test checks it with VEL_TRY_COMPARE rather
    // than right after the call.
    compressItems({item}, services, compressed);
    VEL_TRY_COMPARE(outcomes, QList<bool>{true});
    // A plain text file named .zip fails as Damaged, and this failed expansion makes no beep.
    extractArchive(notAnArchive, services, [&](const Archives::ExpansionOutcome &outcome) {
        outcomes.append(bool(outcome));
        QCOMPARE(outcome.failure, Archives::ExpansionFailure::Damaged);
    });
    VEL_TRY_COMPARE(outcomes, (QList<bool>{true, false}));
    QCOMPARE(beeps, 0);
    compressItems({unreadable}, services, compressed);
    VEL_TRY_COMPARE(outcomes, (QList<bool>{true, false, false}));
    // Only the failed compression beeped.
    QCOMPARE(beeps, 1);
    // Three jobs gave three reloads, so the failed jobs also posted the files-changed
    // notification.
    QCOMPARE(reloads, 3);
    QVERIFY(tree.exists(QStringLiteral("a.zip")));
}

VEL_TEST_MAIN_CORE(TestArchives)
#include "test_archives.moc"
