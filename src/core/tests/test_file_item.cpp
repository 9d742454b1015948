/*
 * Checks how FileItem records a file or folder read through a FakeFileSystem that tests can steer.
 * Single records come from fromPath, whole listings from list and listEntries, and a cheaper pass
 * from listNames, which may leave an entry's status unread. The fileSystem() and services()
 * singletons are shared by every test, so a test that sets a hook with setAfterReadDirectory or
 * setBeforeCall clears it again before its checks. Tests cover natural sorting, hidden entries,
 * names that are not UTF-8 or are very long, kinds found from MIME globs, stopping a threaded
 * listing, and records that outlive the listing that holds their names.
 */
#include "core/file_item.h"
#include "core/file_sort_order.h"
#include "core/url_path.h"

#include "platform/fake_extended_attributes.h"
#include "platform/fake_file_system.h"
#include "platform/path_codec.h"

#include "file_ops_fixture.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

using Core::FileItem;

namespace {

// The machine's folders, read through a file system a test can steer.
Platform::FakeFileSystem &fileSystem()
{
    // One fake serves the whole run, so a hook left set on it would reach every later test.
    static Platform::FakeFileSystem fake;
    return fake;
}

const FileItem::Services &services()
{
    // Both are built on the first call and handed out by reference, living until the program ends.
    static Platform::FakeExtendedAttributes attributes;
    static const FileItem::Services services{fileSystem(), attributes};
    return services;
}

QStringList namesOf(const QList<FileItem> &items)
{
    QStringList names;
    for (const FileItem &item : items)
        names << item.name();
    return names;
}

void setModified(const QString &path, time_t seconds)
{
    // utimes takes the access time then the modification time; both are set to the same whole
    // second so that modified() reads it back exactly.
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(QFile::encodeName(path).constData(), times);
}

} // namespace

class TestFileItem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordOfAFileAndAFolder();
    void missingPathHasOnlyNames();
    void symbolicLinkAnswersForItsTarget();
    void listingSortsNaturallyAndStably();
    void hiddenEntriesOnlyWhenAsked();
    void unreadableFolderListsEmpty();
    void touchedFileIsUnequalButSameIdentity();
    void kindsFollowTheName();
    void kindIsDecidedPerWholeName_data();
    void kindIsDecidedPerWholeName();
    void namesThatAreNotUtf8ListAsTheirOwnFiles();
    void namesOfEveryFormListAsTheirFiles_data();
    void namesOfEveryFormListAsTheirFiles();
    void largeFolderListsEveryEntryOnce();
    void aStoppedListingReadsNoFurtherAndGivesNothing();
    void recordsOutliveTheirListing();
    void recordsKeepEveryFieldAsGiven_data();
    void recordsKeepEveryFieldAsGiven();
    void namesListingAgreesWithTheFullOne_data();
    void namesListingAgreesWithTheFullOne();
};

void TestFileItem::recordOfAFileAndAFolder()
{
    TestSupport::TempTree tree;
    const QString file = tree.file(QStringLiteral("report.pdf"), "12345");
    const QString folder = tree.folder(QStringLiteral("Photos"));
    // 1700000000 is checked both as seconds and as the local-time text in the yyyy/MM/dd HH:mm
    // form that modifiedText gives.
    setModified(file, 1700000000);

    const FileItem item = FileItem::fromPath(services(), file);
    QCOMPARE(item.id(), file);
    QCOMPARE(item.name(), QStringLiteral("report.pdf"));
    QCOMPARE(item.fileName(), QStringLiteral("report.pdf"));
    // The size is the 5 bytes written.
    QCOMPARE(item.size(), std::optional<qint64>(5));
    QVERIFY(!item.isDirectory());
    QCOMPARE(item.modified()->toSecsSinceEpoch(), 1700000000);
    QCOMPARE(
        item.modifiedText(),
        QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    QVERIFY(item.kind().has_value());
    QCOMPARE(item.url(), QUrl::fromLocalFile(file));

    const FileItem dir = FileItem::fromPath(services(), folder);
    QVERIFY(dir.isDirectory());
    QVERIFY(!dir.size().has_value());
    // A folder has no size, and sorts by size as -1.
    QCOMPARE(dir.sizeForSort(), -1);
}

void TestFileItem::missingPathHasOnlyNames()
{
    // A path that does not exist still gives a record with its id and file name; every other field
    // is empty.
    const FileItem item =
        FileItem::fromPath(services(), QStringLiteral("/nonexistent-velmora/x.txt"));
    QCOMPARE(item.id(), QStringLiteral("/nonexistent-velmora/x.txt"));
    QCOMPARE(item.fileName(), QStringLiteral("x.txt"));
    QVERIFY(!item.size() && !item.modified() && !item.created() && !item.kind());
    QVERIFY(!item.isDirectory() && !item.isPackage() && item.tagNames().isEmpty());
    // Absent values show as two dashes, and an absent time sorts as FileItem::absentTime.
    QCOMPARE(item.kindText(), QStringLiteral("--"));
    QCOMPARE(item.modifiedText(), QStringLiteral("--"));
    QCOMPARE(item.createdText(), QStringLiteral("--"));
    QCOMPARE(item.modifiedForSort(), FileItem::absentTime);
}

void TestFileItem::symbolicLinkAnswersForItsTarget()
{
    TestSupport::TempTree tree;
    tree.folder(QStringLiteral("target"));
    // The link reports itself as a link but takes its folder-ness from its target; a dangling link
    // has no target, so it is not a folder.
    const FileItem link = FileItem::fromPath(
        services(), tree.symlink(QStringLiteral("link"), tree.path(QStringLiteral("target"))));
    QVERIFY(link.isSymbolicLink());
    QVERIFY(link.isDirectory());
    const FileItem dangling = FileItem::fromPath(
        services(), tree.symlink(QStringLiteral("dangling"), tree.path(QStringLiteral("gone"))));
    QVERIFY(dangling.isSymbolicLink());
    QVERIFY(!dangling.isDirectory());
}

void TestFileItem::listingSortsNaturallyAndStably()
{
    TestSupport::TempTree tree;
    for (const char *name : {"file10.txt", "File2.txt", "file1.txt", "b", "A"})
        tree.file(QString::fromLatin1(name));
    tree.folder(QStringLiteral("c-folder"));
    const QList<FileItem> items = FileItem::list(services(), tree.root(), false);
    // Sorting ignores case (A before b), compares runs of digits as numbers (1, 2, 10), and places
    // the folder by its name among the files.
    QCOMPARE(namesOf(items),
             (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c-folder"),
                          QStringLiteral("file1.txt"), QStringLiteral("File2.txt"),
                          QStringLiteral("file10.txt")}));
    // The record's path is the folder's full path, not only its name.
    QCOMPARE(items.at(2).path(), tree.path(QStringLiteral("c-folder")));
}

void TestFileItem::hiddenEntriesOnlyWhenAsked()
{
    TestSupport::TempTree tree;
    tree.file(QStringLiteral(".profile"));
    tree.file(QStringLiteral("visible"));
    // Names starting with a dot are left out unless hidden entries are asked for; a trailing slash
    // on the folder is accepted.
    QCOMPARE(namesOf(FileItem::list(services(), tree.root(), false)),
             QStringList{QStringLiteral("visible")});
    QCOMPARE(namesOf(FileItem::list(services(), tree.root() + QLatin1Char('/'), true)),
             (QStringList{QStringLiteral(".profile"), QStringLiteral("visible")}));
}

void TestFileItem::unreadableFolderListsEmpty()
{
    TestSupport::TempTree tree;
    const QString file = tree.file(QStringLiteral("plain"));
    // Listing a plain file, or a path that is not there, gives an empty list.
    QVERIFY(FileItem::list(services(), file, true).isEmpty());
    QVERIFY(FileItem::list(services(), tree.path(QStringLiteral("missing")), true).isEmpty());
}

void TestFileItem::touchedFileIsUnequalButSameIdentity()
{
    TestSupport::TempTree tree;
    const QString file = tree.file(QStringLiteral("a.txt"), "x");
    setModified(file, 1600000000);
    const FileItem before = FileItem::fromPath(services(), file);
    // Only the modification time changes, 100 seconds later.
    setModified(file, 1600000100);
    const FileItem after = FileItem::fromPath(services(), file);
    QCOMPARE(before.id(), after.id());
    // Same id but unequal: equality covers the fields read, not only the path, while two reads of
    // the unchanged file are equal and hash alike.
    QVERIFY(before != after);
    QCOMPARE(FileItem::fromPath(services(), file), after);
    QCOMPARE(qHash(FileItem::fromPath(services(), file)), qHash(after));
}

void TestFileItem::kindsFollowTheName()
{
    TestSupport::TempTree tree;
    for (const char *name : {"a.txt", "b.txt", "Makefile", "blob1", "blob2", "c.pdf"})
        tree.file(QString::fromLatin1(name));
    QHash<QString, QString> kinds;
    for (const FileItem &item : FileItem::list(services(), tree.root(), false))
        kinds.insert(item.name(), item.kindText());
    // Names with the same extension share a kind, and so do two names without one; Makefile is
    // known by its whole name, and .txt differs from .pdf.
    QCOMPARE(kinds[QStringLiteral("a.txt")], kinds[QStringLiteral("b.txt")]);
    QCOMPARE(kinds[QStringLiteral("blob1")], kinds[QStringLiteral("blob2")]);
    QVERIFY(kinds[QStringLiteral("Makefile")] != kinds[QStringLiteral("blob1")]);
    QVERIFY(kinds[QStringLiteral("a.txt")] != kinds[QStringLiteral("c.pdf")]);
    // The kind is looked up when asked for: a record made from a listed one's fields,
    // or given tags, keeps it and equals it where its fields do.
    for (const FileItem &item : FileItem::listEntries(services(), tree.root(), false)) {
        QCOMPARE(FileItem(item.fields()), item);
        QCOMPARE(item.withTagNames({QStringLiteral("Red")}).kindText(), item.kindText());
        QCOMPARE(item.withTagNames({QStringLiteral("Red")}).withTagNames({}), item);
    }
}

// A whole-name glob ("CMakeLists.txt") gives its kind to that name only, whichever of
// the two names the listing reads first.
void TestFileItem::kindIsDecidedPerWholeName_data()
{
    QTest::addColumn<QString>("wholeName");
    QTest::addColumn<QString>("sameEnding");
    QTest::addColumn<bool>("wholeNameFirst");
    // In each pair both names end the same way, and the first also matches a whole-name glob of
    // its own.
    const QList<QPair<const char *, const char *>> pairs = {{"CMakeLists.txt", "notes.txt"},
                                                            {"pom.xml", "data.xml"},
                                                            {"gmon.out", "a.out"},
                                                            {"001.vdr", "abc.vdr"},
                                                            {"Makefile.foo", "other.foo"}};
    for (const auto &[whole, other] : pairs) {
        // Each pair runs in both orders, with row names such as pom.xml before data.xml.
        for (const bool first : {true, false})
            QTest::addRow("%s %s %s", whole, first ? "before" : "after", other)
                << QString::fromLatin1(whole) << QString::fromLatin1(other) << first;
    }
}

void TestFileItem::kindIsDecidedPerWholeName()
{
    QFETCH(QString, wholeName);
    QFETCH(QString, sameEnding);
    QFETCH(bool, wholeNameFirst);
    TestSupport::TempTree tree;
    tree.file(wholeName);
    tree.file(sameEnding);
    const QByteArray first = (wholeNameFirst ? wholeName : sameEnding).toUtf8();
    // The hook moves the chosen name to the front of what the folder read returned, keeping the
    // rest in order, so the listing meets it first.
    fileSystem().setAfterReadDirectory([&](Platform::DirectoryNames &names) {
        QList<QByteArray> reordered = names.toList();
        std::stable_partition(reordered.begin(), reordered.end(),
                              [&](const QByteArray &name) { return name == first; });
        names = Platform::DirectoryNames(reordered);
    });
    const QList<FileItem> items = FileItem::list(services(), tree.root(), false);
    // Cleared before the checks, since a failing check returns at once and would leave the hook
    // set for later tests.
    fileSystem().setAfterReadDirectory({});
    QCOMPARE(items.size(), 2);
    const QMimeDatabase mime;
    for (const FileItem &item : items)
        QCOMPARE(item.kindText(),
                 mime.mimeTypeForFile(item.fileName(), QMimeDatabase::MatchExtension).comment());
    QVERIFY(items[0].kindText() != items[1].kindText());
}

// bad\xff.txt and bad\xef\xbf\xbd.txt (a real U+FFFD) look alike but are two files:
// each record leads to its own file, through its path and through its URL.
void TestFileItem::namesThatAreNotUtf8ListAsTheirOwnFiles()
{
    TestSupport::TempTree tree;
    // Both names are written as raw bytes; both show as bad followed by U+FFFD.
    const QString invalid = RawFiles::make(tree.root(), "bad\xff.txt", "invalid");
    const QString replacement = RawFiles::make(tree.root(), "bad\xef\xbf\xbd.txt", "U+FFFD");
    const QList<FileItem> items = FileItem::list(services(), tree.root(), false);
    QCOMPARE(items.size(), 2);
    QCOMPARE(QSet<QString>({items[0].path(), items[1].path()}),
             QSet<QString>({invalid, replacement}));
    for (const FileItem &item : items) {
        // Both records show the same name, so only path, URL and size tell them apart.
        QCOMPARE(item.name(), QStringLiteral("bad\uFFFD.txt"));
        QCOMPARE(Core::UrlPath::fromUrl(item.url()), item.path());
        // The contents differ in length, 7 bytes and 6, so the size shows which file each record
        // read.
        QCOMPARE(item.size(),
                 std::optional<qint64>(item.path() == invalid ? qint64(7) : qint64(6)));
        QCOMPARE(FileItem::fromPath(services(), item.path()).size(), item.size());
    }
    // Only the path holding the byte that is not UTF-8 counts as undecodable; the real U+FFFD
    // decodes.
    QVERIFY(Platform::PathCodec::hasUndecodableBytes(invalid));
    QVERIFY(!Platform::PathCodec::hasUndecodableBytes(replacement));
}

void TestFileItem::namesOfEveryFormListAsTheirFiles_data()
{
    QTest::addColumn<bool>("steered");
    QTest::newRow("the machine's file system") << false;
    QTest::newRow("a file system a test steers") << true;
}

// ASCII names are kept a byte a character, others as UTF-16, side by side in one
// listing: each lists with its own name, path and size, as a record read alone does.
void TestFileItem::namesOfEveryFormListAsTheirFiles()
{
    QFETCH(bool, steered);
    // Each row lists through either the machine's local file system or the shared fake, with its
    // own attributes.
    const auto local = Platform::makeLocalFileSystem();
    Platform::FakeExtendedAttributes attributes;
    const FileItem::Services chosen{steered ? fileSystem() : *local, attributes};
    TestSupport::TempTree tree;
    // The names mix ASCII, two- and three-byte UTF-8, a byte that is not UTF-8, and 255 bytes
    // given both as 255 x's and as 85 three-byte characters.
    const QList<QByteArray> names{"a",
                                  "caf\xc3\xa9.txt",
                                  "b",
                                  "\xe6\x97\xa5\xe6\x9c\xac",
                                  "bad\xff",
                                  QByteArray(255, 'x'),
                                  QByteArray("\xe3\x81\x82").repeated(85),
                                  "c.txt"};
    QHash<QString, QByteArray> contents;
    for (qsizetype i = 0; i < names.size(); ++i)
        contents.insert(RawFiles::make(tree.root(), names[i], QByteArray(int(i), '.')), names[i]);
    const QList<FileItem> items = FileItem::list(chosen, tree.root(), false);
    QCOMPARE(items.size(), names.size());
    for (const FileItem &item : items) {
        QVERIFY2(contents.contains(item.path()), qPrintable(item.path()));
        const QByteArray onDisk = contents.value(item.path());
        // Encoding the file name gives back exactly the bytes on disk, and the shown name is that
        // file name's display text.
        QCOMPARE(Platform::PathCodec::encode(item.fileName()), onDisk);
        QCOMPARE(item.name(), Platform::PathCodec::displayText(item.fileName()));
        QCOMPARE(item.size(), std::optional<qint64>(names.indexOf(onDisk)));
        QCOMPARE(item, FileItem::fromPath(chosen, item.path()));
        // The path compared and hashed where its parts are kept agrees with it whole.
        QVERIFY(item.hasPath(item.path()));
        // A path one character longer must not match.
        QVERIFY(!item.hasPath(QString(item.path() + QLatin1Char('x'))));
        QCOMPARE(item.pathHash(), FileItem::pathHash(item.path()));
    }
}

void TestFileItem::largeFolderListsEveryEntryOnce()
{
    // Large enough to be read by several threads.
    TestSupport::TempTree tree;
    const int count = 9000;
    for (int i = 0; i < count; ++i)
        QFile(tree.path(QStringLiteral("f%1").arg(i))).open(QIODevice::WriteOnly);
    const QList<FileItem> items = FileItem::list(services(), tree.root(), false);
    QCOMPARE(items.size(), count);
    // f0 first and f8999 last follow from comparing runs of digits as numbers, not as text.
    QCOMPARE(items.first().name(), QStringLiteral("f0"));
    QCOMPARE(items.last().name(), QStringLiteral("f%1").arg(count - 1));
    QSet<QString> paths;
    for (const FileItem &item : items)
        paths.insert(item.path());
    QCOMPARE(paths.size(), count);
}

// A listing stopped part way (the application quits) reads no further entry and gives
// nothing: part of a folder is never taken for the whole of it.
void TestFileItem::aStoppedListingReadsNoFurtherAndGivesNothing()
{
    TestSupport::TempTree tree;
    const int count = 9000;
    for (int i = 0; i < count; ++i)
        QFile(tree.path(QStringLiteral("f%1").arg(i))).open(QIODevice::WriteOnly);
    // After the 100th status read, the hook asks the listing to stop.
    const int stopAt = 100;
    std::stop_source stop;
    // Atomic, because the hook runs on the listing's own threads.
    std::atomic<int> statuses = 0;
    // The entries each thread reads once the stop was asked for.
    std::mutex mutex;
    std::map<std::thread::id, QSet<QString>> readAfterStop;
    fileSystem().setBeforeCall([&](Platform::FileSystemCall call, const QString &path) {
        if (call != Platform::FileSystemCall::Status)
            return;
        // From then on, each status read is recorded under the thread that made it.
        if (stop.stop_requested()) {
            const std::lock_guard lock(mutex);
            readAfterStop[std::this_thread::get_id()].insert(path);
        } else if (++statuses == stopAt) {
            stop.request_stop();
        }
    });
    const QList<FileItem> items =
        FileItem::list(services(), tree.root(), false, {}, stop.get_token());
    fileSystem().setBeforeCall({});
    // A stopped listing gives an empty list, not the entries read so far.
    QVERIFY(items.isEmpty());
    // Each thread finishes at most the entry it was reading, however the threads ran.
    for (const auto &[thread, paths] : readAfterStop)
        QVERIFY2(paths.size() <= 1,
                 qPrintable(QStringList(paths.cbegin(), paths.cend()).join(u' ')));
}

// The records of a listing share one block; any record kept after the listing is gone
// keeps the block, with its names and its path, alive.
void TestFileItem::recordsOutliveTheirListing()
{
    TestSupport::TempTree tree;
    const int count = 9000;
    for (int i = 0; i < count; ++i)
        QFile(tree.path(QStringLiteral("f%1").arg(i))).open(QIODevice::WriteOnly);
    // One name that is not UTF-8 joins the 9000, so the listing holds 9001 records.
    const QString odd = RawFiles::make(tree.root(), "odd\xff", "x");
    QList<FileItem> items = FileItem::list(services(), tree.root(), false);
    QCOMPARE(items.size(), count + 1);
    // Copies of single records, one with tags added and one rebuilt from fields, are taken before
    // the listing is dropped.
    const FileItem kept = items[5];
    const FileItem oddKept = items.last();
    const FileItem tagged = items[7].withTagNames({QStringLiteral("Red")});
    const FileItem rebuilt(kept.fields());
    QCOMPARE(rebuilt, kept);
    QCOMPARE(qHash(rebuilt), qHash(kept));
    const QString keptPath = kept.path();
    // Drops the listing, leaving only the copies to hold its shared block.
    items = {};
    // What the freed listing's memory is given to next must not show through.
    QList<FileItem> other = FileItem::list(services(), tree.root(), true);
    QCOMPARE(kept.path(), keptPath);
    QCOMPARE(kept.fileName(), keptPath.section(QLatin1Char('/'), -1));
    QCOMPARE(oddKept.path(), odd);
    QCOMPARE(oddKept.name(), QStringLiteral("odd\uFFFD"));
    QCOMPARE(tagged.tagNames(), QStringList{QStringLiteral("Red")});
    QCOMPARE(tagged.path(), tree.path(tagged.fileName()));
    QCOMPARE(rebuilt, kept);
    // tagged came from another entry, so its path differs from that of kept, while the rebuilt
    // record shares kept's path.
    QVERIFY(kept.hasSamePath(rebuilt) && !kept.hasSamePath(tagged));
}

// Records keep their names inside the path where they can; what cannot be had from it
// (a display name that differs, a path without the name at its end) is kept apart.
void TestFileItem::recordsKeepEveryFieldAsGiven_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("names at the end of the path")
        << QStringLiteral("/a/b.txt") << QStringLiteral("b.txt") << QStringLiteral("b.txt")
        << QStringList();
    QTest::newRow("display name differs")
        << QStringLiteral("/a/b") + QChar(0xDC80) << QStringLiteral("b") + QChar(0xDC80)
        << QStringLiteral("b") + QChar(0xFFFD) << QStringList{QStringLiteral("Red")};
    // The file name is dir although the path ends in a slash, so it is not simply the end of the
    // path.
    QTest::newRow("trailing slash") << QStringLiteral("/a/dir/") << QStringLiteral("dir")
                                    << QStringLiteral("dir") << QStringList();
    // A record whose strings are all empty must still round-trip.
    QTest::newRow("empty record") << QString() << QString() << QString() << QStringList();
    // Longer than a record holds at the end of its path: kept apart, whole.
    const QString longName(70000, QLatin1Char('n'));
    QTest::newRow("a name of 70,000 characters")
        << QStringLiteral("/a/") + longName << longName << longName << QStringList();
    // 0xFFFF is 65535 characters, the length the row's name calls the most a record holds; the
    // 70,000-character row goes past it.
    const QString limitName(0xFFFF, QLatin1Char('m'));
    QTest::newRow("a name as long as a record holds")
        << QStringLiteral("/a/") + limitName << limitName << limitName << QStringList();
}

void TestFileItem::recordsKeepEveryFieldAsGiven()
{
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    QFETCH(QStringList, tags);
    FileItem::Fields f;
    f.path = path;
    f.fileName = fileName;
    f.name = name;
    f.size = 7;
    f.kind = QStringLiteral("Text");
    f.tagNames = tags;
    // Every field gets a value, so fields() must return each one unchanged.
    f.changed = 5;
    f.inode = 9;
    const FileItem item(f);
    QCOMPARE(item.fields(), f);
    QCOMPARE(item.fileName(), fileName);
    QCOMPARE(item.name(), name);
    QCOMPARE(item.tagNames(), tags);
    QCOMPARE(item, FileItem(f));
    // Tags are part of equality; putting the first tags back restores an equal record.
    QVERIFY(item.withTagNames({QStringLiteral("Blue")}) != item);
    QCOMPARE(item.withTagNames({QStringLiteral("Blue")}).withTagNames(tags), item);
}

void TestFileItem::namesListingAgreesWithTheFullOne_data()
{
    QTest::addColumn<QByteArray>("untyped");
    QTest::addColumn<bool>("showHidden");
    // An empty untyped name retypes nothing; otherwise the entry of that name is reported with an
    // unknown type.
    QTest::newRow("types as read") << QByteArray() << false;
    QTest::newRow("types as read, hidden shown") << QByteArray() << true;
    QTest::newRow("a folder of unknown type") << QByteArray("Folder") << false;
    QTest::newRow("a file of unknown type") << QByteArray("notes") << false;
}

// The names pass lists what the full listing lists, in its order, with the same names,
// kinds and folders; only links and entries of unknown type have their status read.
void TestFileItem::namesListingAgreesWithTheFullOne()
{
    QFETCH(QByteArray, untyped);
    QFETCH(bool, showHidden);
    TestSupport::TempTree tree;
    for (const char *name : {"b10.txt", "B2.txt", "a.png", "Makefile", "notes", ".hidden"})
        tree.file(QString::fromLatin1(name), "data");
    RawFiles::make(tree.root(), "bad\xff.txt", "x");
    tree.folder(QStringLiteral("Folder"));
    tree.symlink(QStringLiteral("link to folder"), tree.path(QStringLiteral("Folder")));
    tree.symlink(QStringLiteral("link to file"), tree.path(QStringLiteral("a.png")));
    tree.symlink(QStringLiteral("broken link"), tree.path(QStringLiteral("missing")));
    // Some file systems tell no type: the entry's status tells whether it is a folder.
    fileSystem().setAfterReadDirectory([&](Platform::DirectoryNames &names) {
        Platform::DirectoryNames retyped;
        for (qsizetype i = 0; i < names.size(); ++i)
            retyped.append(names.at(i),
                           names.at(i) == untyped ? Platform::EntryType::Unknown : names.type(i));
        names = retyped;
    });
    // With no sort order and no status rows asked for, listNames reads status only where it must.
    const QList<FileItem> named = FileItem::listNames(fileSystem(), tree.root(), showHidden, {}, 0);
    fileSystem().setAfterReadDirectory({});
    const QList<FileItem> full = FileItem::listEntries(services(), tree.root(), showHidden);
    QCOMPARE(named.size(), full.size());
    // Eleven entries with .hidden, ten without: five visible files, the raw-named file, Folder and
    // three links.
    QCOMPARE(named.size(), showHidden ? 11 : 10);
    for (qsizetype i = 0; i < named.size(); ++i) {
        const FileItem &item = named[i];
        QCOMPARE(item.path(), full[i].path());
        QCOMPARE(item.name(), full[i].name());
        QCOMPARE(item.isDirectory(), full[i].isDirectory());
        QCOMPARE(item.kindText(), full[i].kindText());
        QVERIFY(full[i].statusKnown());
        // Status is expected only for links and for the entry retyped as unknown, and those
        // records must equal the full ones.
        const bool statusRead = full[i].isSymbolicLink() || full[i].fileName().toUtf8() == untyped;
        QCOMPARE(item.statusKnown(), statusRead);
        if (statusRead) {
            QCOMPARE(item, full[i]);
            continue;
        }
        // Without status, size and times are absent and their texts empty, rather than the two
        // dashes of a missing file.
        QVERIFY(!item.size());
        QVERIFY(!item.modified());
        QCOMPARE(item.modifiedText(), QString());
        QCOMPARE(item.createdText(), QString());
    }
    const auto folder = std::find_if(named.cbegin(), named.cend(), [](const FileItem &item) {
        return item.name() == QStringLiteral("link to folder");
    });
    // The link to the folder is seen as both a folder and a link even from the names pass.
    QVERIFY(folder != named.cend() && folder->isDirectory() && folder->isSymbolicLink());
    // A record made by hand keeps the flag.
    FileItem::Fields fields = named.first().fields();
    QCOMPARE(FileItem(fields).statusKnown(), named.first().statusKnown());
    // In another order, the first rows come with their status, read as the full listing
    // reads it; an entry gone before its status is read keeps its name, status unknown.
    const Core::FileSortComparator descending{Core::FileSortColumn::Name, false};
    QList<FileItem> fullDescending = full;
    Core::sortFileItems(fullDescending, descending);
    // Finds where Makefile falls in the descending order.
    const qsizetype goneAt = std::find_if(fullDescending.cbegin(), fullDescending.cend(),
                                          [](const FileItem &item) {
                                              return item.name() == QStringLiteral("Makefile");
                                          }) -
                             fullDescending.cbegin();
    // Status is asked for up to two rows past Makefile, so the row of the removed Makefile lies
    // inside the rows that get status.
    const qsizetype statusRows = goneAt + 2;
    const QString gone = fullDescending[goneAt].path();
    fileSystem().setAfterReadDirectory(
        [&](Platform::DirectoryNames &) { QVERIFY(QFile::remove(gone)); });
    const QList<FileItem> firstRows =
        FileItem::listNames(fileSystem(), tree.root(), showHidden, {descending}, statusRows);
    fileSystem().setAfterReadDirectory({});
    QCOMPARE(firstRows.size(), full.size());
    for (qsizetype i = 0; i < firstRows.size(); ++i) {
        QCOMPARE(firstRows[i].path(), fullDescending[i].path());
        // The removed row keeps its name but has no status or size; other rows within the limit
        // equal the full ones, and rows past it have status only where they are links.
        if (i == goneAt)
            QVERIFY(!firstRows[i].statusKnown() && !firstRows[i].size());
        else if (i < statusRows)
            QCOMPARE(firstRows[i], fullDescending[i]);
        else
            QCOMPARE(firstRows[i].statusKnown(), fullDescending[i].isSymbolicLink());
    }
    // Where the folder read tells no types, the names would cost what the full listing
    // does: there are none.
    fileSystem().setAfterReadDirectory(
        [](Platform::DirectoryNames &names) { names = Platform::DirectoryNames(names.toList()); });
    // With no types at all, listNames gives an empty list rather than reading every status.
    QVERIFY(FileItem::listNames(fileSystem(), tree.root(), showHidden, {}, 0).isEmpty());
    fileSystem().setAfterReadDirectory({});
}

VEL_TEST_MAIN_CORE(TestFileItem)
#include "test_file_item.moc"
