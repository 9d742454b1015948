#include "archive_fixture.h"
#include "core/archives.h"

#include "platform/fake_file_system.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDirIterator>

#include <csignal>
#include <limits>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace Core;
using namespace ArchiveFixture;
using TestSupport::TempTree;

namespace {

constexpr qint64 plentyOfSpace = std::numeric_limits<qint64>::max();

using FileContents = QMap<QByteArray, QByteArray>;

// Every regular file below `folder`: its path relative to the folder, and its contents.
QMap<QByteArray, QByteArray> filesBelow(const QString &folder)
{
    QMap<QByteArray, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QFile::encodeName(QDir(folder).relativeFilePath(path)), file.readAll());
    }
    return files;
}

// Every symbolic link below `folder`, by its path relative to the folder.
QStringList linksBelow(const QString &folder)
{
    QStringList links;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).isSymLink())
            links.append(QDir(folder).relativeFilePath(path));
    }
    links.sort();
    return links;
}

// A small file system of its own at `path`, seen only by this process, so that a disk
// can run full without filling the real one. False where the system does not let a
// test mount one.
bool mountSmallFileSystem(const QString &path, int kilobytes)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        return false;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    return ::mount("velmora-test", QFile::encodeName(path).constData(), "tmpfs", 0,
                   options.constData()) == 0;
}

} // namespace

class TestArchiveExpansion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void damagedArchiveLeavesNothing_data();
    void damagedArchiveLeavesNothing();
    void aTarArchiveWithoutItsEndIsDamaged_data();
    void aTarArchiveWithoutItsEndIsDamaged();
    void linksLeavingTheFolderAreLeftOut();
    void longLinkChainsAreJudgedInTimeProportionalToThem();
    void linksTooLongForTheSystemAreLeftOut();
    void namesTooLongForTheDiskAreShortened();
    void theDiskRunningFullFailsTheExpansion();
    void aFileSizeLimitIsARefusedWrite();
    void hardLinksWithDataStayInside_data();
    void hardLinksWithDataStayInside();
    void aHardLinkHoldingATarArchiveLosesNoMember_data();
    void aHardLinkHoldingATarArchiveLosesNoMember();
    void whatTheFolderLacksIsSaid_data();
    void whatTheFolderLacksIsSaid();
    void expansionIsBoundedBySpaceAndSize_data();
    void expansionIsBoundedBySpaceAndSize();
    void aBombCutInHalfIsRefusedAsItInflates_data();
    void aBombCutInHalfIsRefusedAsItInflates();
};

void TestArchiveExpansion::damagedArchiveLeavesNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("stored");
    QTest::newRow("not an archive") << "text" << false;
    QTest::newRow("cut off in the middle") << "truncated" << false;
    // Every member whole: only the missing directory tells that more may have followed.
    QTest::newRow("its central directory cut off") << "directory" << false;
    QTest::newRow("cut inside its central directory") << "inside directory" << false;
    QTest::newRow("compressed contents that fail their check") << "contents" << false;
    QTest::newRow("stored contents that fail their check") << "contents" << true;
    QTest::newRow("a checksum that does not match") << "checksum" << false;
}

void TestArchiveExpansion::damagedArchiveLeavesNothing()
{
    QFETCH(QString, damage);
    QFETCH(bool, stored);
    TempTree tree;
    const QString archive = tree.path(QStringLiteral("bad.zip"));
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += QByteArray::number(i * 7919) + ' ';
    writeArchive(archive, {{"first.txt", fileEntry("first")}, {"big.txt", fileEntry(big)}}, "zip",
                 nullptr, stored ? "zip:compression=store" : nullptr);
    QFile f(archive);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    if (damage == QLatin1String("text")) {
        bytes = "just some words, not an archive\n";
    } else if (damage == QLatin1String("truncated")) {
        bytes.truncate(bytes.size() / 2);
    } else if (damage.endsWith(QLatin1String("directory"))) {
        const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(central > 0);
        bytes.truncate(damage == QLatin1String("directory") ? central : central + 60);
    } else if (damage == QLatin1String("contents")) {
        const qsizetype middle = bytes.indexOf("big.txt") + 200;
        for (qsizetype i = middle; i < middle + (stored ? 1 : 64); ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
    } else {
        // The member's CRC-32 as the central directory has it, changed wherever it is kept.
        const qsizetype central = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(central > 0);
        const QByteArray checksum = bytes.mid(central + 16, 4);
        QByteArray changed = checksum;
        changed[0] = char(changed[0] ^ 0x01);
        bytes.replace(checksum, changed);
    }
    f.resize(0);
    f.write(bytes);
    f.close();

    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(!outcome);
    QCOMPARE(outcome.failure, Archives::ExpansionFailure::Damaged);
    QCOMPARE(everything(tree.root()), QStringList{u"bad.zip"_s});
}

namespace {

// `bytes` compressed with gzip, as a whole stream.
QByteArray gzipped(const QByteArray &bytes)
{
    archive *writer = archive_write_new();
    archive_write_set_format_raw(writer);
    archive_write_add_filter_gzip(writer);
    QByteArray out(bytes.size() + 4096, '\0');
    size_t used = 0;
    archive_write_open_memory(writer, out.data(), size_t(out.size()), &used);
    archive_entry *entry = archive_entry_new();
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_write_header(writer, entry);
    archive_write_data(writer, bytes.constData(), size_t(bytes.size()));
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
    out.truncate(qsizetype(used));
    return out;
}

} // namespace

void TestArchiveExpansion::aTarArchiveWithoutItsEndIsDamaged_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<bool>("expands");
    for (const char *format : {"ustar", "gnutar", "pax"}) {
        QTest::addRow("%s cut between two members", format)
            << QByteArray(format) << "between" << false << false;
        QTest::addRow("%s without its end marker", format)
            << QByteArray(format) << "marker" << false << false;
        QTest::addRow("%s ending in one zero block", format)
            << QByteArray(format) << "one block" << false << true;
        QTest::addRow("%s whole", format) << QByteArray(format) << "none" << false << true;
    }
    QTest::newRow("compressed, cut between two members")
        << QByteArray("ustar") << "between" << true << false;
    QTest::newRow("compressed, whole") << QByteArray("ustar") << "none" << true << true;
}

// A tar archive cut at the edge of a member reads like a shorter archive; only its
// missing end marker tells that members are missing.
void TestArchiveExpansion::aTarArchiveWithoutItsEndIsDamaged()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, cut);
    QFETCH(bool, gzip);
    QFETCH(bool, expands);
    TempTree tree;
    const QString archive = tree.path(QStringLiteral("cut.tar"));
    writeArchive(archive,
                 {{"a.txt", fileEntry("first")},
                  {"b.txt", fileEntry(QByteArray(700, 'b'))},
                  {"c.txt", fileEntry("third")},
                  // Left out, its data unread, when it is last before the cut.
                  {"../outside.txt", fileEntry(QByteArray(600, 'o'))}},
                 format.constData());
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    constexpr qsizetype block = 512;
    qsizetype end = bytes.size();
    while (end >= block && bytes.mid(end - block, block).count('\0') == block)
        end -= block;
    if (cut == QLatin1String("between")) {
        // The block whose name field holds the third member's name: its own header, or
        // the extended header before it.
        qsizetype at = 0;
        while (at < end && !bytes.mid(at, 100).contains("c.txt"))
            at += block;
        QVERIFY(at < end);
        bytes.truncate(at);
    } else if (cut == QLatin1String("marker")) {
        bytes.truncate(end);
    } else if (cut == QLatin1String("one block")) {
        bytes.truncate(end + block);
    }
    if (gzip)
        bytes = gzipped(bytes);
    file.resize(0);
    file.write(bytes);
    file.close();

    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QCOMPARE(bool(outcome), expands);
    if (!expands) {
        QCOMPARE(outcome.failure, Archives::ExpansionFailure::Damaged);
        QCOMPARE(everything(tree.root()), QStringList{u"cut.tar"_s});
        return;
    }
    QCOMPARE(
        filesBelow(outcome.expansion->folder),
        (FileContents{{"a.txt", "first"}, {"b.txt", QByteArray(700, 'b')}, {"c.txt", "third"}}));
}

// A link is made only when its target, followed through the archive's other links,
// stays in the new folder.
void TestArchiveExpansion::linksLeavingTheFolderAreLeftOut()
{
    TempTree tree;
    const QString archive = tree.path(u"links.zip"_s);
    writeZip(archive, {
                          {"d/file.txt", fileEntry("inside")},
                          {"link", linkEntry("/tmp")},
                          {"up", linkEntry("..")},
                          {"a", linkEntry("b")},
                          {"b", linkEntry("../..")},
                          {"d/x", linkEntry("..")},
                          {"d/escape", linkEntry("x/..")},
                          {"fine", linkEntry("d/file.txt")},
                          {"d/self", linkEntry("../d/./x")},
                      });
    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(outcome);
    QCOMPARE(linksBelow(outcome.expansion->folder),
             (QStringList{u"d/self"_s, u"d/x"_s, u"fine"_s}));
    QCOMPARE(outcome.expansion->leftOutCount(Archives::LeftOut::LinkOutside), 5);
    QCOMPARE(tree.read(u"links/fine"_s), QByteArray("inside"));
}

// Each link's target climbs 800 folders down and up again before it names the next
// link: a few kilobytes of such links once held the expansion for many minutes, as
// every link was walked through every other, each step at the cost of the whole path
// walked. A way longer than any link needs leads nowhere the folder could hold.
void TestArchiveExpansion::longLinkChainsAreJudgedInTimeProportionalToThem()
{
    TempTree tree;
    const QString archive = tree.path(QStringLiteral("chain.tar.gz"));
    constexpr int links = 3000;
    const QByteArray detour = QByteArray("x/").repeated(800) + QByteArray("../").repeated(800);
    EntryList entries;
    for (int i = 0; i < links; ++i)
        entries.append(
            {"l" + QByteArray::number(i), linkEntry(detour + "l" + QByteArray::number(i + 1))});
    writeArchive(archive, entries, "pax", "gzip");
    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(outcome);
    // Only the last links, a detour or two from a name inside the folder, are made.
    const int made = int(linksBelow(outcome.expansion->folder).size());
    QVERIFY(made >= 1 && made <= 3);
    QCOMPARE(outcome.expansion->leftOutCount(Archives::LeftOut::LinkOutside), links - made);
}

// A link's target holds at most PATH_MAX - 1 bytes: a longer one failed the whole
// expansion as a member that could not be written. Only that link is left out, and said.
void TestArchiveExpansion::linksTooLongForTheSystemAreLeftOut()
{
    TempTree tree;
    const QString archive = tree.path(u"long links.tar"_s);
    const QByteArray longest = QByteArray("x/").repeated((PATH_MAX - 2) / 2) + "y";
    QCOMPARE(longest.size(), PATH_MAX - 1);
    writeArchive(archive,
                 {
                     {"file.txt", fileEntry("kept")},
                     {"longest", linkEntry(longest)},
                     {"too long", linkEntry(longest + 'z')},
                     {"fine", linkEntry("file.txt")},
                 },
                 "pax");
    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY2(outcome, qPrintable(outcome.error.message));
    QCOMPARE(linksBelow(outcome.expansion->folder), (QStringList{u"fine"_s, u"longest"_s}));
    QCOMPARE(outcome.expansion->leftOutCount(Archives::LeftOut::LinkTooLong), 1);
    QCOMPARE(outcome.expansion->leftOut.value(Archives::LeftOut::LinkTooLong).first,
             QStringList{u"too long"_s});
    QCOMPARE(tree.read(u"long links/fine"_s), QByteArray("kept"));
    QVERIFY(Archives::expansionNotice(u"long links.tar"_s, outcome).contains(u"too long"_s));
}

// A name longer than the disk holds is cut to fit, keeping its extension and staying
// apart from every other name; a folder cut so keeps all it holds.
void TestArchiveExpansion::namesTooLongForTheDiskAreShortened()
{
    TempTree tree;
    const QString archive = tree.path(u"long.zip"_s);
    const QByteArray japanese = QStringLiteral("とても長い名前").repeated(15).toUtf8(); // 315 bytes
    const QByteArray thirtyKilobytes(30000, 'x');
    writeZip(archive, {
                          {japanese + ".txt", fileEntry("japanese")},
                          {japanese + "/inner.txt", fileEntry("inner")},
                          {japanese + "/second.txt", fileEntry("second")},
                          {thirtyKilobytes + "1.txt", fileEntry("one")},
                          {thirtyKilobytes + "2.txt", fileEntry("two")},
                          {"short.txt", fileEntry("short")},
                      });
    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(outcome);
    QCOMPARE(outcome.expansion->shortenedNames, 5);
    const QMap<QByteArray, QByteArray> files = filesBelow(outcome.expansion->folder);
    QStringList contents;
    for (const QByteArray &data : files)
        contents.append(QString::fromUtf8(data));
    contents.sort();
    QCOMPARE(contents,
             (QStringList{u"inner"_s, u"japanese"_s, u"one"_s, u"second"_s, u"short"_s, u"two"_s}));
    for (auto it = files.begin(); it != files.end(); ++it) {
        for (const QByteArray &part : it.key().split('/'))
            QVERIFY2(part.size() <= 255, it.key().constData());
        if (it.value() != "inner" && it.value() != "second")
            QVERIFY(it.key().endsWith(".txt"));
    }
    QCOMPARE(files.value("short.txt"), QByteArray("short"));
    QVERIFY(QString::fromUtf8(files.keys().join('\n')).contains(u"とても長い名前"_s));
}

void TestArchiveExpansion::theDiskRunningFullFailsTheExpansion()
{
    TempTree tree;
    const QString disk = tree.folder(u"disk"_s);
    if (!mountSmallFileSystem(disk, 256))
        QSKIP("A small file system cannot be mounted here");
    const QString archive = disk + u"/zeros.zip"_s;
    writeZip(archive, {{"first.txt", fileEntry("first")}, {"zeros", zerosEntry(1 << 20)}});
    Platform::FakeFileSystem fileSystem;
    // Told that there is room, the expansion meets the full disk only while writing.
    fileSystem.setFreeSpace(plentyOfSpace);
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    const QStringList left = everything(disk);
    ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    QVERIFY(!outcome);
    QCOMPARE(outcome.failure, Archives::ExpansionFailure::NoSpace);
    QCOMPARE(left, QStringList{u"zeros.zip"_s});
}

// A write the system refuses for the process's file-size limit is a member that could
// not be written, not contents larger than any archive holds.
void TestArchiveExpansion::aFileSizeLimitIsARefusedWrite()
{
    TempTree tree;
    const QString archive = tree.path(u"big.zip"_s);
    writeZip(archive, {{"first.txt", fileEntry("first")}, {"zeros", zerosEntry(1 << 20)}});
    Platform::FakeFileSystem fileSystem;
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 64 << 10;
    // Ignored, the signal of the limit leaves the write to fail with EFBIG.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!outcome);
    QCOMPARE(outcome.failure, Archives::ExpansionFailure::NotWritable);
    QCOMPARE(Archives::expansionNotice(u"big.zip"_s, outcome),
             u"Could not expand “big.zip”: “zeros” could not be written"_s);
    QCOMPARE(everything(tree.root()), QStringList{u"big.zip"_s});
}

namespace {

// One member of a ustar archive: its header block, then its data padded to whole blocks.
// The library's writers give a hard link no data; other archivers give it its file's.
QByteArray ustarMember(const QByteArray &name, char type, const QByteArray &link,
                       const QByteArray &data)
{
    QByteArray header(512, '\0');
    const auto put = [&](qsizetype at, const QByteArray &field) {
        header.replace(at, field.size(), field);
    };
    put(0, name);
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    put(124, QByteArray::number(data.size(), 8).rightJustified(11, '0'));
    put(136, "00000000000");
    put(148, "        ");
    header[156] = type;
    put(157, link);
    put(257, QByteArray("ustar\0"
                        "00",
                        8));
    int sum = 0;
    for (const char c : std::as_const(header))
        sum += quint8(c);
    put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
    QByteArray padded = data;
    padded.append((512 - data.size() % 512) % 512, '\0');
    return header + padded;
}

} // namespace

void TestArchiveExpansion::hardLinksWithDataStayInside_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<FileContents>("files");
    QTest::addColumn<int>("leftOut");
    const QByteArray data = QByteArray("data of the file\n").repeated(100);
    QTest::newRow("to a member before it")
        << QByteArray("data") << FileContents{{"data", data}, {"hl", data}, {"after.txt", "after"}}
        << 0;
    QTest::newRow("to a file outside the folder")
        << QByteArray("../outside") << FileContents{{"data", data}, {"after.txt", "after"}} << 1;
}

// A hard link that carries its file's data, as some archivers write it, is made in the
// new folder like any other, and the members after it follow.
void TestArchiveExpansion::hardLinksWithDataStayInside()
{
    QFETCH(QByteArray, target);
    QFETCH(FileContents, files);
    QFETCH(int, leftOut);
    const QByteArray data = files.value("data");
    TempTree tree;
    const QString archive = tree.path(u"hl_data.tar"_s);
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ustarMember("data", '0', {}, data) + ustarMember("hl", '1', target, data) +
               ustarMember("after.txt", '0', {}, "after") + QByteArray(1024, '\0'));
    file.close();
    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY2(outcome, qPrintable(outcome.error.message));
    QCOMPARE(filesBelow(outcome.expansion->folder), files);
    QCOMPARE(outcome.expansion->leftOutCount(Archives::LeftOut::HardLink), leftOut);
    // Nothing was written beside the new folder.
    QCOMPARE(everything(tree.root()), (QStringList{u"hl_data"_s, u"hl_data.tar"_s}));
}

void TestArchiveExpansion::aHardLinkHoldingATarArchiveLosesNoMember_data()
{
    QTest::addColumn<QByteArray>("filter");
    QTest::newRow("plain") << QByteArray();
    QTest::newRow("compressed") << QByteArray("gzip");
}

// A hard link that carries its file's data, the file being a tar archive itself: its
// data read as headers give the inner archive's members and end marker, and the outer
// archive's members after the link must not end there in silence.
void TestArchiveExpansion::aHardLinkHoldingATarArchiveLosesNoMember()
{
    QFETCH(QByteArray, filter);
    TempTree tree;
    const QByteArray inner = ustarMember("inner.txt", '0', {}, "inner") + QByteArray(1024, '\0');
    const QByteArray outer = ustarMember("inner.tar", '0', {}, inner) +
                             ustarMember("hl", '1', "inner.tar", inner) +
                             ustarMember("after.txt", '0', {}, "after") + QByteArray(1024, '\0');
    const QString archive = tree.path(u"nested.tar"_s);
    if (filter.isEmpty()) {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(outer);
    } else {
        writeArchive(archive, {{"nested.tar", fileEntry(outer)}}, "raw", filter.constData());
    }
    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(!outcome);
    QCOMPARE(outcome.failure, Archives::ExpansionFailure::Damaged);
    QCOMPARE(everything(tree.root()), QStringList{u"nested.tar"_s});
}

void TestArchiveExpansion::whatTheFolderLacksIsSaid_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<EntryList>("entries");
    QTest::addColumn<FileContents>("files");
    QTest::addColumn<QString>("notice");
    const auto files = [](std::initializer_list<std::pair<QByteArray, QByteArray>> list) {
        return FileContents(list);
    };
    QTest::newRow("a name twice keeps its later contents")
        << "zip"
        << EntryList{{"notes.txt", fileEntry("older")},
                     {"keep.txt", fileEntry("keep")},
                     {"notes.txt", fileEntry("newer")}}
        << files({{"notes.txt", "newer"}, {"keep.txt", "keep"}})
        << u"Expanded “a”. Names that came twice keep the later member: “notes.txt”."_s;
    QTest::newRow("paths leading outside the folder")
        << "zip"
        << EntryList{{"../x", fileEntry("up")},
                     {"/abs", fileEntry("absolute")},
                     {"sub/../../y", fileEntry("up")},
                     {"good.txt", fileEntry("good")}}
        << files({{"good.txt", "good"}})
        << u"Expanded “a”. Left out as their paths lead outside the folder: “../x”, “/abs”, "
           u"“sub/../../y”."_s;
    QTest::newRow("a link that a later member wrote through")
        << "zip"
        << EntryList{{"link", linkEntry("sub")}, {"link/through.txt", fileEntry("through")}}
        << files({{"link/through.txt", "through"}})
        << u"Expanded “a”. Links left out as later members were written in their place: "
           u"“link”."_s;
    QTest::newRow("a file where a folder is to be, and the other way round")
        << "pax"
        << EntryList{{"f", fileEntry("file")},
                     {"f/inside.txt", fileEntry("inside")},
                     {"d/inside.txt", fileEntry("inside")},
                     {"d", fileEntry("file")}}
        << files({{"f", "file"}, {"d/inside.txt", "inside"}})
        << u"Expanded “a”. Left out as an earlier member of another kind has their name: "
           u"“f/inside.txt”, “d”."_s;
    QTest::newRow("a link below a file, before and after it")
        << "pax"
        << EntryList{{"f", fileEntry("file")},
                     {"f/link", linkEntry("target")},
                     {"g/link", linkEntry("target")},
                     {"g", fileEntry("later")}}
        << files({{"f", "file"}, {"g", "later"}})
        << u"Expanded “a”. Left out as an earlier member of another kind has their name: "
           u"“f/link”, “g/link”."_s;
    QTest::newRow("other kinds, hard links to what is left out, lone metadata")
        << "pax" << EntryList{{"pipe", {AE_IFIFO, {}, 0644}},
                              {"to-pipe", hardLinkEntry("pipe")},
                              {"to-nothing", hardLinkEntry("missing")},
                              {"to-paired-early", hardLinkEntry("paired")},
                              {"._report", fileEntry("mine")},
                              {"._paired", fileEntry("fork")},
                              {"paired", fileEntry("paired")},
                              {"to-paired", hardLinkEntry("paired")}}
        << files({{"paired", "paired"}, {"to-paired", "paired"}})
        << u"Expanded “a”. Left out as they are not files, folders or links: “pipe”. Hard "
           u"links left out as what they link to is a link or was left out: “to-pipe”, "
           u"“to-nothing”, “to-paired-early”. Left out as they look like another system's "
           u"metadata: "
           u"“._report”."_s;
    QTest::newRow("many members, the first few named")
        << "zip"
        << EntryList{{"../1", fileEntry("")},
                     {"../2", fileEntry("")},
                     {"../3", fileEntry("")},
                     {"../4", fileEntry("")},
                     {"../5", fileEntry("")}}
        << files({})
        << u"Expanded “a”. Left out as their paths lead outside the folder: “../1”, “../2”, "
           u"“../3” and 2 more."_s;
    QTest::newRow("a line end in a name fakes no line")
        << "zip" << EntryList{{"../a\nb", fileEntry("")}} << files({})
        << u"Expanded “a”. Left out as their paths lead outside the folder: “../a\uFFFDb”."_s;
}

// The new folder holds every member as the archive has it, or the notice says which
// member it lacks, and why, by name.
void TestArchiveExpansion::whatTheFolderLacksIsSaid()
{
    QFETCH(QString, format);
    QFETCH(EntryList, entries);
    QFETCH(FileContents, files);
    QFETCH(QString, notice);
    TempTree tree;
    const QString archive = tree.path(u"a."_s + format);
    writeArchive(archive, entries, format.toLatin1().constData());
    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(outcome);
    QCOMPARE(filesBelow(outcome.expansion->folder), files);
    QCOMPARE(linksBelow(outcome.expansion->folder), QStringList());
    QCOMPARE(Archives::expansionNotice(u"a"_s, outcome), notice);
}

void TestArchiveExpansion::expansionIsBoundedBySpaceAndSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<qint64>("zeros");
    QTest::addColumn<int>("emptyFolders");
    QTest::addColumn<int>("foldersAbove");
    QTest::addColumn<qint64>("freeSpace");
    QTest::addColumn<bool>("refusedBeforeWriting");
    QTest::addColumn<Archives::ExpansionFailure>("failure");
    const auto noSpace = Archives::ExpansionFailure::NoSpace;
    const auto tooLarge = Archives::ExpansionFailure::TooLarge;
    QTest::newRow("declared sizes beyond the free space")
        << "a.zip"
        << "zip"
        << "" << qint64(1 << 20) << 0 << 0 << qint64(64 << 10) << true << noSpace;
    QTest::newRow("undeclared sizes beyond the free space")
        << "a.tar.gz"
        << "pax"
        << "gzip" << qint64(1 << 20) << 0 << 0 << qint64(64 << 10) << false << noSpace;
    QTest::newRow("declared sizes no real archive has")
        << "lying.zip"
        << "zip"
        << "" << qint64(0) << 0 << 0 << plentyOfSpace << true << tooLarge;
    QTest::newRow("inflating far beyond any real archive")
        << "bomb.tar.bz2"
        << "pax"
        << "bzip2" << qint64(120 << 20) << 0 << 0 << plentyOfSpace << false << tooLarge;
    // Empty members hold no bytes, but each takes a block of the disk.
    QTest::newRow("many empty members beyond the free space")
        << "empty.tar.gz"
        << "pax"
        << "gzip" << qint64(0) << 1000 << 0 << qint64(1 << 20) << false << noSpace;
    QTest::newRow("many empty members a ZIP archive declares beyond the free space")
        << "empty.zip"
        << "zip"
        << "" << qint64(0) << 1000 << 0 << qint64(1 << 20) << true << noSpace;
    // One member below a few hundred folders that the archive does not name: the disk
    // gets every one of them all the same.
    QTest::newRow("folders made for a member, beyond the free space")
        << "deep.tar.gz"
        << "pax"
        << "gzip" << qint64(0) << 0 << 300 << qint64(1 << 20) << false << noSpace;
    // Its folders were once looked up each with the whole path above it, so a member
    // this deep took half a minute to be refused.
    QTest::newRow("a member four hundred thousand folders deep")
        << "deeper.tar.gz"
        << "pax"
        << "gzip" << qint64(0) << 0 << 400000 << plentyOfSpace << false << tooLarge;
}

// Nothing is written when the sizes an archive declares do not fit, and the expansion
// stops, leaving nothing, once what it wrote passes the free space or a size no real
// archive of its size expands to.
void TestArchiveExpansion::expansionIsBoundedBySpaceAndSize()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, filter);
    QFETCH(qint64, zeros);
    QFETCH(int, emptyFolders);
    QFETCH(int, foldersAbove);
    QFETCH(qint64, freeSpace);
    QFETCH(bool, refusedBeforeWriting);
    QFETCH(Archives::ExpansionFailure, failure);
    TempTree tree;
    const QString archive = tree.path(name);
    EntryList entries{{"first.txt", fileEntry("first")}, {"zeros", zerosEntry(zeros)}};
    for (int i = 0; i < emptyFolders; ++i)
        entries.append({"empty/" + QByteArray::number(i), {AE_IFDIR, {}, 0755}});
    if (foldersAbove > 0)
        entries.append({QByteArray("d/").repeated(foldersAbove) + "deep.txt", fileEntry("deep")});
    writeArchive(archive, entries, format.toLatin1().constData(),
                 filter.isEmpty() ? nullptr : filter.toLatin1().constData());
    if (name == u"lying.zip") {
        // The central directory claims almost 4 GiB for the empty member.
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype central = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(central > 0);
        bytes.replace(central + 24, 4, QByteArray("\xf0\xff\xff\xff", 4));
        file.seek(0);
        file.write(bytes);
    }
    Platform::FakeFileSystem fileSystem;
    fileSystem.setFreeSpace(freeSpace);
    int foldersMade = 0;
    fileSystem.setBeforeCall([&](Platform::FileSystemCall call, const QString &) {
        foldersMade += call == Platform::FileSystemCall::MakeDirectory;
    });
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(!outcome);
    QCOMPARE(outcome.failure, failure);
    QCOMPARE(everything(tree.root()), QStringList{name});
    QCOMPARE(foldersMade == 0, refusedBeforeWriting);
}

void TestArchiveExpansion::aBombCutInHalfIsRefusedAsItInflates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QString>("filter");
    // A member left out is read to its end all the same, to find the next one.
    QTest::newRow("zip, a member left out") << "bomb.zip" << QByteArray("../zeros") << "";
    QTest::newRow("zip, a member written") << "bomb.zip" << QByteArray("zeros") << "";
    QTest::newRow("tar.gz, a member left out") << "bomb.tar.gz" << QByteArray("../zeros") << "gzip";
}

// Cut in half, a ZIP archive has no directory to declare its sizes before anything is
// expanded: what it inflates to is bounded as it comes, whether written or not, and not
// decompressed to the cut.
void TestArchiveExpansion::aBombCutInHalfIsRefusedAsItInflates()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, member);
    QFETCH(QString, filter);
    TempTree tree;
    const QString archive = tree.path(name);
    writeArchive(archive,
                 {{"first.txt", fileEntry("first")}, {member, zerosEntry(qint64(300) << 20)}},
                 name.endsWith(u".zip") ? "zip" : "pax",
                 filter.isEmpty() ? nullptr : filter.toLatin1().constData());
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() / 2));
    file.close();
    Platform::FakeFileSystem fileSystem;
    const Archives::ExpansionOutcome outcome = Archives::extractZipArchive(fileSystem, archive);
    QVERIFY(!outcome);
    QCOMPARE(outcome.failure, Archives::ExpansionFailure::TooLarge);
    QCOMPARE(everything(tree.root()), QStringList{name});
}

VEL_TEST_MAIN_CORE(TestArchiveExpansion)
#include "test_archive_expansion.moc"
