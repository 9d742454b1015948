#include "core/archives.h"
#include "core/notification_center.h"
#include "core/notification_names.h"

#include "platform/fake_file_system.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Core;
using TestSupport::TempTree;

namespace {

// One entry of an archive as the test writes or reads it.
struct Entry
{
    mode_t type = AE_IFREG;
    QByteArray data; // the contents of a file, the target of a link
    mode_t permissions = 0644;
};
using Entries = QMap<QByteArray, Entry>;

Entries readZip(const QString &path)
{
    Entries entries;
    archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 65536) !=
        ARCHIVE_OK) {
        archive_read_free(reader);
        return entries;
    }
    archive_entry *entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        Entry e;
        e.type = archive_entry_filetype(entry);
        e.permissions = archive_entry_perm(entry);
        if (e.type == AE_IFLNK) {
            e.data = archive_entry_symlink(entry);
        } else {
            char block[65536];
            for (la_ssize_t got; (got = archive_read_data(reader, block, sizeof block)) > 0;)
                e.data.append(block, got);
        }
        entries.insert(archive_entry_pathname(entry), e);
    }
    archive_read_free(reader);
    return entries;
}

void writeZip(const QString &path, const QList<QPair<QByteArray, Entry>> &entries)
{
    archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_filename(writer, QFile::encodeName(path).constData());
    for (const auto &[name, e] : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_copy_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.permissions);
        if (e.type == AE_IFLNK)
            archive_entry_copy_symlink(entry, e.data.constData());
        else if (e.type == AE_IFREG)
            archive_entry_set_size(entry, e.data.size());
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG)
            archive_write_data(writer, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

// Every entry below `folder`, hidden ones included, as relative paths.
QStringList everything(const QString &folder)
{
    QStringList found;
    QDir dir(folder);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        found.append(info.fileName());
    found.sort();
    return found;
}

Entry fileEntry(const QByteArray &data, mode_t permissions = 0644)
{
    return {AE_IFREG, data, permissions};
}

} // namespace

class TestArchives : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneItemIsNamedAfterIt_data();
    void oneItemIsNamedAfterIt();
    void itemsFromSeveralFoldersKeepTheirOwnNames();
    void linksStayLinksAndSpecialFilesAreLeftOut();
    void anUnreadableItemLeavesNoArchive();
    void anItemTakingTheNameMeanwhileIsNeverReplaced();
    void expandingGivesTheTreeBackUnderFreeNames();
    void hostileArchiveStaysInsideItsFolder();
    void damagedArchiveLeavesNothing_data();
    void damagedArchiveLeavesNothing();
    void jobsReloadAlwaysAndBeepOnlyForAFailedCompression();
};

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
}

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
    for (const QString &name : present)
        tree.file(name, "taken");
    Platform::FakeFileSystem fileSystem;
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
    QCOMPARE(*made, tree.path(QStringLiteral("one/inner/Archive.zip")));
    const Entries entries = readZip(*made);
    QCOMPARE(entries.keys(), (QByteArrayList{"notes 2.txt", "notes.txt", "one/", "one/inner/",
                                             "one/inner/notes.txt"}));
    QCOMPARE(entries.value("notes.txt").data, QByteArray("first"));
    QCOMPARE(entries.value("notes 2.txt").data, QByteArray("second"));
}

void TestArchives::linksStayLinksAndSpecialFilesAreLeftOut()
{
    TempTree tree;
    tree.file(QStringLiteral("secret.txt"), "not to be copied through the link");
    tree.symlink(QStringLiteral("box/link"), tree.path(QStringLiteral("secret.txt")));
    const QString fifo = tree.path(QStringLiteral("box/pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Platform::FakeFileSystem fileSystem;
    const Result<QString> made = Archives::makeZipArchive(
        fileSystem, {tree.path(QStringLiteral("box"))}, QStringLiteral("Archive.zip"));
    QVERIFY(made);
    const Entries entries = readZip(*made);
    QCOMPARE(entries.keys(), (QByteArrayList{"box/", "box/link"}));
    QCOMPARE(entries.value("box/link").type, mode_t(AE_IFLNK));
    QCOMPARE(entries.value("box/link").data, QFile::encodeName(tree.path(u"secret.txt"_s)));
}

void TestArchives::anUnreadableItemLeavesNoArchive()
{
    TempTree tree;
    tree.file(QStringLiteral("box/a.txt"), "a");
    const QString unreadable = tree.file(QStringLiteral("box/b.txt"), "b");
    Platform::FakeFileSystem fileSystem;
    fileSystem.failCall(Platform::FileSystemCall::OpenFile, unreadable, EACCES);
    const Result<QString> made = Archives::makeZipArchive(
        fileSystem, {tree.path(QStringLiteral("box"))}, QStringLiteral("Archive.zip"));
    QVERIFY(!made);
    QCOMPARE(made.error().code, EACCES);
    QCOMPARE(everything(tree.root()), QStringList{u"box"_s});
}

void TestArchives::anItemTakingTheNameMeanwhileIsNeverReplaced()
{
    TempTree tree;
    const QString item = tree.file(QStringLiteral("a.txt"), "a");
    Platform::FakeFileSystem fileSystem;
    bool first = true;
    fileSystem.setBeforeRename([&](const QString &, const QString &to) {
        if (first)
            tree.file(to.section(QLatin1Char('/'), -1), "someone else's");
        first = false;
    });
    const Result<QString> made =
        Archives::makeZipArchive(fileSystem, {item}, QStringLiteral("Archive.zip"));
    QVERIFY(made);
    QCOMPARE(*made, tree.path(QStringLiteral("a 2.zip")));
    QCOMPARE(tree.read(QStringLiteral("a.zip")), QByteArray("someone else's"));
    QCOMPARE(everything(tree.root()), (QStringList{u"a 2.zip"_s, u"a.txt"_s, u"a.zip"_s}));
}

void TestArchives::expandingGivesTheTreeBackUnderFreeNames()
{
    TempTree tree;
    tree.file(QStringLiteral("photos/day/one.jpg"), "jpeg bytes");
    tree.file(QStringLiteral("photos/run.sh"), "#!/bin/sh");
    QFile::setPermissions(tree.path(u"photos/run.sh"_s), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::ReadGroup);
    tree.symlink(QStringLiteral("photos/latest"), QStringLiteral("day/one.jpg"));
    Platform::FakeFileSystem fileSystem;
    const Result<QString> archive = Archives::makeZipArchive(
        fileSystem, {tree.path(QStringLiteral("photos"))}, QStringLiteral("Archive.zip"));
    QVERIFY(archive);
    QDir(tree.path(u"photos"_s)).removeRecursively();

    const Result<QString> first = Archives::extractZipArchive(fileSystem, *archive);
    QVERIFY(first);
    QCOMPARE(*first, tree.path(QStringLiteral("photos")));
    QCOMPARE(tree.read(QStringLiteral("photos/photos/day/one.jpg")), QByteArray("jpeg bytes"));
    QCOMPARE(QFileInfo(tree.path(u"photos/photos/latest"_s)).symLinkTarget(),
             tree.path(u"photos/photos/day/one.jpg"_s));
    QCOMPARE(TestSupport::modeOf(tree.path(u"photos/photos/run.sh"_s)) & 0700, 0700);

    const Result<QString> second = Archives::extractZipArchive(fileSystem, *archive);
    QVERIFY(second);
    QCOMPARE(*second, tree.path(QStringLiteral("photos 2")));
    QCOMPARE(everything(tree.root()), (QStringList{u"photos"_s, u"photos 2"_s, u"photos.zip"_s}));
}

// Entries with "..", an absolute path, a file written through a link the archive made
// and a set-id file: everything lands inside the new folder and nothing else changes.
void TestArchives::hostileArchiveStaysInsideItsFolder()
{
    TempTree tree;
    const QString outside = tree.folder(QStringLiteral("outside"));
    const QString archive = tree.path(QStringLiteral("work/hostile.zip"));
    tree.folder(QStringLiteral("work"));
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
    const Result<QString> expanded = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(expanded);
    QCOMPARE(*expanded, tree.path(QStringLiteral("work/hostile")));
    QCOMPARE(everything(outside), QStringList());
    QCOMPARE(everything(tree.root()), (QStringList{u"outside"_s, u"work"_s}));
    QCOMPARE(everything(tree.path(u"work"_s)), (QStringList{u"hostile"_s, u"hostile.zip"_s}));
    QCOMPARE(everything(*expanded), (QStringList{u"dir"_s, u"good.txt"_s, u"link"_s, u"setid"_s}));
    QCOMPARE(everything(tree.path(u"work/hostile/dir"_s)), QStringList{u"inside.txt"_s});
    QCOMPARE(tree.read(QStringLiteral("work/hostile/good.txt")), QByteArray("good"));
    QVERIFY(QFileInfo(tree.path(u"work/hostile/link"_s)).isSymLink());
    QCOMPARE(TestSupport::modeOf(tree.path(u"work/hostile/setid"_s)) & 07000, 0);
}

void TestArchives::damagedArchiveLeavesNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not an archive") << "text";
    QTest::newRow("cut off in the middle") << "truncated";
    QTest::newRow("contents that fail their check") << "corrupted";
}

void TestArchives::damagedArchiveLeavesNothing()
{
    QFETCH(QString, damage);
    TempTree tree;
    const QString archive = tree.path(QStringLiteral("bad.zip"));
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += QByteArray::number(i * 7919) + ' ';
    writeZip(archive, {{"first.txt", fileEntry("first")}, {"big.txt", fileEntry(big)}});
    QFile f(archive);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    if (damage == QLatin1String("text")) {
        bytes = "just some words, not an archive\n";
    } else if (damage == QLatin1String("truncated")) {
        bytes.truncate(bytes.size() / 2);
    } else {
        const qsizetype middle = bytes.indexOf("big.txt") + 200;
        for (qsizetype i = middle; i < middle + 64; ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
    }
    f.resize(0);
    f.write(bytes);
    f.close();

    Platform::FakeFileSystem fileSystem;
    const Result<QString> expanded = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(!expanded);
    QCOMPARE(everything(tree.root()), QStringList{u"bad.zip"_s});
}

void TestArchives::jobsReloadAlwaysAndBeepOnlyForAFailedCompression()
{
    TempTree tree;
    const QString item = tree.file(QStringLiteral("a.txt"), "a");
    const QString notAnArchive = tree.file(QStringLiteral("b.zip"), "words");
    Platform::FakeFileSystem fileSystem;
    fileSystem.failCall(Platform::FileSystemCall::OpenFile, tree.path(u"c.txt"_s), EACCES);
    const QString unreadable = tree.file(QStringLiteral("c.txt"), "c");
    NotificationCenter center;
    int reloads = 0;
    int beeps = 0;
    QList<bool> outcomes;
    QObject context;
    center.observe(Names::tessalineFilesChanged, &context,
                   [&](const Notification &) { ++reloads; });
    ArchiveJobServices services{&fileSystem, &center, [&] { ++beeps; },
                                [&](const Result<QString> &r) { outcomes.append(bool(r)); }};

    compressItems({item}, services);
    QTRY_COMPARE(outcomes, QList<bool>{true});
    extractArchive(notAnArchive, services);
    QTRY_COMPARE(outcomes, (QList<bool>{true, false}));
    QCOMPARE(beeps, 0);
    compressItems({unreadable}, services);
    QTRY_COMPARE(outcomes, (QList<bool>{true, false, false}));
    QCOMPARE(beeps, 1);
    QCOMPARE(reloads, 3);
    QVERIFY(tree.exists(QStringLiteral("a.zip")));
}

VEL_TEST_MAIN_CORE(TestArchives)
#include "test_archives.moc"
