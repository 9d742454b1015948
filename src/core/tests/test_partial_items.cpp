#include "core/archives.h"
#include "core/file_ops.h"
#include "core/operation_progress.h"
#include "core/stale_partials.h"
#include "core/url_path.h"

#include "platform/fake_file_system.h"
#include "platform/fake_trash.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Core;
using Platform::FileSystemCall;

namespace {

const QDir::Filters everything =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(everything);
}

QStringList partialsIn(const QString &folder)
{
    return entries(folder).filter(QRegularExpression(QStringLiteral("^\\..*\\.part-[0-9a-z]+$")));
}

// The sources of the killed pastes: ten thousand small files of names and contents that
// tell them apart, made once for every row, since writing them costs more than a paste.
QString killedPasteName(int i)
{
    return QStringLiteral("file%1.txt").arg(i, 5, 10, QLatin1Char('0'));
}
QByteArray killedPasteContents(int i)
{
    return killedPasteName(i).toUtf8().repeated(1 + i % 7);
}
const QStringList &killedPasteSources()
{
    static TestSupport::TempTree tree;
    static const QStringList items = [] {
        QStringList made;
        for (int i = 0; i < 10000; ++i)
            made.append(
                tree.file(QStringLiteral("src/") + killedPasteName(i), killedPasteContents(i)));
        return made;
    }();
    return items;
}

// The records of partials in flight.
QStringList records()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QStringLiteral("/Velmora/partials"))
        .entryList(QDir::Files | QDir::Hidden);
}

// Work of another process of the program that writes a partial: it stops at the first
// call of `stopAt` on a path containing `pathPart` (in the middle of the partial's writing)
// until it is killed. The child only does that work and never goes back into the test
// runner, whose watchdog, the one other thread, holds nothing the work needs.
class OtherProcessWriter
{
public:
    using Work = std::function<void(Platform::FakeFileSystem &)>;

    OtherProcessWriter(const Work &work, FileSystemCall stopAt, const QString &pathPart)
    {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            workAndWait(work, stopAt, pathPart, ready[1], hold[0]);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        char byte = 0;
        m_writing = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherProcessWriter() { kill(); }

    bool isWriting() const { return m_writing; }
    // As a crash or `kill -9` ends it: nothing of it cleans up.
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        ::close(m_hold);
        m_pid = -1;
    }

private:
    [[noreturn]] static void workAndWait(const Work &work, FileSystemCall stopAt,
                                         const QString &pathPart, int ready, int hold)
    {
        Platform::FakeFileSystem fileSystem;
        fileSystem.setBeforeCall([&](FileSystemCall call, const QString &path) {
            if (call != stopAt || !path.contains(pathPart))
                return;
            char byte = 1;
            (void)!::write(ready, &byte, 1);
            (void)!::read(hold, &byte, 1); // until killed
            ::_exit(2);
        });
        work(fileSystem);
        ::_exit(1);
    }

    pid_t m_pid = -1;
    int m_hold = -1;
    bool m_writing = false;
};

// A copy of `source` into `folder`, stopped half-way through the file's contents. The
// folder's file system makes no files without a name, as a memory stick's does not: the
// copy is written under a hidden name.
std::unique_ptr<OtherProcessWriter> otherProcessCopy(const QString &source, const QString &folder)
{
    const auto copy = [=](Platform::FakeFileSystem &fileSystem) {
        fileSystem.setAnonymousFiles(false);
        Platform::FakeTrash trash;
        FileOps ops({fileSystem, trash, nullptr});
        (void)ops.copyItems({source}, folder);
    };
    return std::make_unique<OtherProcessWriter>(copy, FileSystemCall::CopyData, source);
}

// The expansion of `archive`, stopped once every entry is out, before the folder gets its
// name.
std::unique_ptr<OtherProcessWriter> otherProcessExpansion(const QString &archive)
{
    const auto expand = [=](Platform::FakeFileSystem &fileSystem) {
        (void)Archives::extractZipArchive(fileSystem, archive);
    };
    return std::make_unique<OtherProcessWriter>(expand, FileSystemCall::Status,
                                                QStringLiteral(".part-"));
}

// A big file and a small one to copy, and a folder to copy them into.
struct CopyFixture
{
    TestSupport::TempTree tree;
    Platform::FakeFileSystem fileSystem;
    Platform::FakeTrash trash;
    FileOps ops{{fileSystem, trash, nullptr}};
    QString big = tree.file(QStringLiteral("big.bin"), QByteArray(1 << 20, 'b'));
    QString small = tree.file(QStringLiteral("small.txt"), "s");
    QString dest = tree.folder(QStringLiteral("dest"));

    // `count` files of one byte, src/f0.txt and on.
    QStringList smallSources(int count)
    {
        QStringList items;
        for (int i = 0; i < count; ++i)
            items.append(tree.file(QStringLiteral("src/f%1.txt").arg(i), "x"));
        return items;
    }
};

} // namespace

// Partials left by a run of the program that was killed are removed, at the next start
// or when the next partial is made in their folder; partials still being written, by
// another process or by this one, and anything of the user's are never touched.
class TestPartialItems : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedWritersPartialGoesLiveOnesStay_data();
    void killedWritersPartialGoesLiveOnesStay();
    void partialOfAnotherWindowStays();
    void partialInAFolderThatIsAwayWaitsForIt_data();
    void partialInAFolderThatIsAwayWaitsForIt();
    void itemsWithTheLongestNamesAreCopied();
    void batchesLongerThanAGroupKeepTheirOrder();
    void pasteLooksAtEachSourceOnceAndOpensItsFolderPerGroup();
    void killedPasteLeavesOnlyWhatTheNextStartRemoves_data();
    void killedPasteLeavesOnlyWhatTheNextStartRemoves();
    void itemsOfOneNameInOneBatchEachGetAPartial();
    void pasteOfMoreFilesThanMayBeOpenNamesThemAll();
    void folderThatCannotBeReachedFailsOnlyItsItem();
    void aPartialLeftBehindKeepsTheBatchsRecord();
};

void TestPartialItems::killedWritersPartialGoesLiveOnesStay_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("next");
    QTest::newRow("copy, then the next start") << "copy"
                                               << "start";
    QTest::newRow("copy, then the next copy into the folder") << "copy"
                                                              << "copy";
    QTest::newRow("copy, then the next expansion in the folder") << "copy"
                                                                 << "expansion";
    QTest::newRow("expansion, then the next start") << "expansion"
                                                    << "start";
    QTest::newRow("expansion, then the next expansion") << "expansion"
                                                        << "expansion";
}

void TestPartialItems::killedWritersPartialGoesLiveOnesStay()
{
    QFETCH(QString, writer);
    QFETCH(QString, next);
    CopyFixture f;
    auto &[tree, fileSystem, trash, ops, big, small, dest] = f;
    tree.file(QStringLiteral("dest/.notes.txt.part-1a2b3c"), "the user's own");
    for (const QString &item : {big, small}) {
        const Result<QString> archive = Archives::makeZipArchive(fileSystem, {item}, {});
        QVERIFY(archive);
        QVERIFY(QFile::rename(*archive, dest + u'/' + QFileInfo(*archive).fileName()));
    }

    const auto other = writer == QLatin1String("copy")
                           ? otherProcessCopy(big, dest)
                           : otherProcessExpansion(tree.path(QStringLiteral("dest/big.zip")));
    QVERIFY(other->isWriting());
    const QStringList partial = partialsIn(dest).filter(QStringLiteral(".big."));
    QCOMPARE(partial.size(), 1);
    QVERIFY(!tree.exists(QStringLiteral("dest/big.bin")) &&
            !tree.exists(QStringLiteral("dest/big")));
    QCOMPARE(records().size(), 1);
    // While its writer lives, neither a start nor another copy into the folder takes it.
    removeStalePartials(fileSystem);
    QCOMPARE(ops.copyItems({small}, dest).done.size(), 1);
    QVERIFY(partialsIn(dest).contains(partial.first()));

    other->kill();
    QVERIFY(partialsIn(dest).contains(partial.first()));
    if (next == QLatin1String("start"))
        removeStalePartials(fileSystem);
    else if (next == QLatin1String("copy"))
        QCOMPARE(ops.copyItems({small}, dest).done.size(), 1);
    else
        QVERIFY(
            Archives::extractZipArchive(fileSystem, tree.path(QStringLiteral("dest/small.zip"))));
    QCOMPARE(partialsIn(dest), QStringList{QStringLiteral(".notes.txt.part-1a2b3c")});
    QCOMPARE(tree.read(QStringLiteral("dest/.notes.txt.part-1a2b3c")), "the user's own");
    QVERIFY(!tree.exists(QStringLiteral("dest/big.bin")) &&
            !tree.exists(QStringLiteral("dest/big")));
    QCOMPARE(records(), QStringList());
}

void TestPartialItems::partialOfAnotherWindowStays()
{
    CopyFixture f;
    auto &[tree, fileSystem, trash, ops, source, small, dest] = f;
    fileSystem.setAnonymousFiles(false);
    bool inFlight = false;
    // Structured bindings cannot be captured by every compiler the checks run with.
    fileSystem.setBeforeCall([&f, &inFlight](FileSystemCall call, const QString &path) {
        if (call != FileSystemCall::CopyData || path != f.big || inFlight)
            return;
        inFlight = true;
        removeStalePartials(f.fileSystem);
        QCOMPARE(f.ops.copyItems({f.small}, f.dest).done.size(), 1);
        QCOMPARE(partialsIn(f.dest).size(), 1);
    });
    QCOMPARE(ops.copyItems({source}, dest).done,
             QStringList{tree.path(QStringLiteral("dest/big.bin"))});
    QVERIFY(inFlight);
    QCOMPARE(tree.read(QStringLiteral("dest/big.bin")), QByteArray(1 << 20, 'b'));
    QCOMPARE(entries(dest), (QStringList{QStringLiteral("big.bin"), QStringLiteral("small.txt")}));
    QCOMPARE(records(), QStringList());
}

void TestPartialItems::partialInAFolderThatIsAwayWaitsForIt_data()
{
    QTest::addColumn<bool>("mountPointStays");
    QTest::addColumn<int>("deviceBack"); // added to the disk's device number when it is back
    QTest::newRow("the folder is gone, then back") << false << 0;
    QTest::newRow("the disk's empty mount point stands in, then the disk is back") << true << 0;
    QTest::newRow("the disk's empty mount point stands in, then the disk is back as another "
                  "device")
        << true << 2;
}

// A disk that was taken out with a partial on it may come back: its record waits, also
// when the disk was the folder itself and its mount point, empty, is there meanwhile.
void TestPartialItems::partialInAFolderThatIsAwayWaitsForIt()
{
    QFETCH(bool, mountPointStays);
    QFETCH(int, deviceBack);
    CopyFixture f;
    auto &[tree, fileSystem, trash, ops, source, small, dest] = f;
    QVERIFY(otherProcessCopy(source, dest)->isWriting());
    const QString folder = *fileSystem.realPath(dest);
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(folder, Platform::Links::Follow);
    QVERIFY(status);
    const Platform::EntryStatus &disk = *status;
    QVERIFY(QDir(tree.root()).rename(QStringLiteral("dest"), QStringLiteral("away")));
    if (mountPointStays) {
        QVERIFY(QDir(tree.root()).mkdir(QStringLiteral("dest")));
        fileSystem.setDevice(folder, disk.device + 1);
    }
    removeStalePartials(fileSystem);
    QCOMPARE(records().size(), 1);
    QCOMPARE(partialsIn(tree.path(QStringLiteral("away"))).size(), 1);

    if (mountPointStays)
        QVERIFY(QDir(tree.root()).rmdir(QStringLiteral("dest")));
    QVERIFY(QDir(tree.root()).rename(QStringLiteral("away"), QStringLiteral("dest")));
    fileSystem.setDevice(folder, disk.device + deviceBack);
    removeStalePartials(fileSystem);
    QCOMPARE(records(), QStringList());
    QCOMPARE(entries(dest), QStringList());
}

// The hidden name adds to the item's: it is shortened to stay within the system's limit of
// 255 bytes a name.
void TestPartialItems::itemsWithTheLongestNamesAreCopied()
{
    CopyFixture f;
    auto &[tree, fileSystem, trash, ops, big, small, dest] = f;
    const QString name = QString(83, QChar(0x3042)) + QStringLiteral("xy.txt"); // 249 + 6 bytes
    QCOMPARE(name.toUtf8().size(), 255);
    const QString file = tree.file(name, "long");
    const QString folder = tree.file(QString(255, u'f') + QStringLiteral("/inner"), "in");
    const BatchOutcome<QString> copied =
        ops.copyItems({file, *UrlPath::parentFolder(folder)}, dest);
    QVERIFY(!copied.hasFailures());
    QCOMPARE(tree.read(QStringLiteral("dest/") + name), "long");
    QCOMPARE(tree.read(QStringLiteral("dest/") + QString(255, u'f') + QStringLiteral("/inner")),
             "in");
}

// Copies across file systems are named in groups, renames at once: a batch that mixes
// them, longer than a group, still reports every item in its own place.
void TestPartialItems::batchesLongerThanAGroupKeepTheirOrder()
{
    CopyFixture f;
    auto &[tree, fileSystem, trash, ops, big, small, dest] = f;
    fileSystem.setRenameBetweenFoldersError(EXDEV);
    QList<QPair<QString, QString>> relocations;
    QStringList expected;
    qsizetype renamed = 0;
    for (int i = 0; i < 150; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        const QString item = tree.file(QStringLiteral("src/") + name, name.toUtf8());
        const QString to = i % 7 == 3 ? tree.path(QStringLiteral("src/renamed-") + name)
                                      : UrlPath::childPath(dest, name);
        relocations.append({item, to});
        expected.append(to);
        renamed += i % 7 == 3 ? 1 : 0;
    }
    const BatchOutcome<QString> moved = ops.relocateItems(relocations);
    QVERIFY(!moved.hasFailures());
    QCOMPARE(moved.done, expected);
    for (int i = 0; i < 150; ++i) {
        QFile copy(expected[i]);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QStringLiteral("f%1.txt").arg(i).toUtf8());
    }
    QCOMPARE(entries(tree.path(QStringLiteral("src"))).size(), renamed);
    QCOMPARE(records(), QStringList());
}

// A paste's bookkeeping per item is what makes many small files slow: each source's status
// is read once (while the bytes are counted, or before the copy without a progress), the
// free name is found by the rename itself, and the destination folder is opened once for
// the copies of a group, not once an item.
void TestPartialItems::pasteLooksAtEachSourceOnceAndOpensItsFolderPerGroup()
{
    constexpr int count = 40;
    CopyFixture f;
    const QStringList items = f.smallSources(count);
    f.tree.file(QStringLiteral("dest/f7.txt"), "taken");
    for (const bool counted : {true, false}) {
        const QString dest = f.tree.folder(counted ? QStringLiteral("dest") : QStringLiteral("d2"));
        QHash<FileSystemCall, int> onSources;
        int destinationOpens = 0;
        f.fileSystem.setBeforeCall([&](FileSystemCall call, const QString &path) {
            if (path.contains(QStringLiteral("/src/")))
                ++onSources[call];
            if (call == FileSystemCall::OpenDirectory && path == dest)
                ++destinationOpens;
        });
        OperationProgress progress;
        const BatchOutcome<QString> pasted =
            f.ops.copyItems(items, dest, counted ? &progress : nullptr);
        f.fileSystem.setBeforeCall({});
        QVERIFY(!pasted.hasFailures());
        QCOMPARE(pasted.done.size(), count);
        QCOMPARE(onSources.value(FileSystemCall::Status), count);
        QVERIFY2(destinationOpens <= 2, qPrintable(QString::number(destinationOpens)));
    }
    QCOMPARE(f.tree.read(QStringLiteral("dest/f7.txt")), "taken");
    QCOMPARE(f.tree.read(QStringLiteral("dest/f7 2.txt")), "x");
}

void TestPartialItems::killedPasteLeavesOnlyWhatTheNextStartRemoves_data()
{
    QTest::addColumn<bool>("unnamed"); // whether the file system makes files with no name
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("item"); // the item of the call the paste is killed at
    const int copyData = int(FileSystemCall::CopyData);
    for (const bool unnamed : {true, false}) {
        const int naming = int(unnamed ? FileSystemCall::NameFile : FileSystemCall::Rename);
        const char *copies = unnamed ? "files with no name" : "hidden files";
        QTest::addRow("%s: while the first file is written", copies) << unnamed << copyData << 0;
        QTest::addRow("%s: half-way, after some copies were named", copies)
            << unnamed << copyData << 5000;
        QTest::addRow("%s: while a group of copies is named", copies) << unnamed << naming << 6000;
        QTest::addRow("%s: before the last copy is named", copies) << unnamed << naming << 9999;
    }
}

// A paste of ten thousand small files killed at any moment leaves whole copies under
// their names and, where files are copied under hidden names, hidden partials under one
// record, which the next start removes; copies with no name go with the process.
void TestPartialItems::killedPasteLeavesOnlyWhatTheNextStartRemoves()
{
    QFETCH(bool, unnamed);
    QFETCH(int, call);
    QFETCH(int, item);
    CopyFixture f;
    const QStringList &items = killedPasteSources();
    const auto paste = [&](Platform::FakeFileSystem &fileSystem) {
        fileSystem.setAnonymousFiles(unnamed);
        Platform::FakeTrash trash;
        FileOps ops({fileSystem, trash, nullptr});
        (void)ops.copyItems(items, f.dest);
    };
    OtherProcessWriter other(paste, FileSystemCall(call), killedPasteName(item));
    QVERIFY(other.isWriting());
    // One record for the whole batch, however many partials it has; none for copies that
    // have no name.
    QCOMPARE(records().size(), unnamed ? 0 : 1);
    other.kill();

    const QStringList partials = partialsIn(f.dest);
    QCOMPARE(partials.isEmpty(), unnamed);
    QStringList named = entries(f.dest);
    for (const QString &partial : partials)
        named.removeOne(partial);
    QVERIFY(named.size() < items.size());
    for (const QString &name : named) {
        const int i = name.mid(4, 5).toInt();
        QCOMPARE(name, killedPasteName(i));
        QCOMPARE(f.tree.read(QStringLiteral("dest/") + name), killedPasteContents(i));
    }

    removeStalePartials(f.fileSystem);
    QCOMPARE(entries(f.dest), named);
    QCOMPARE(records(), QStringList());
}

// A copy with no name is gone once closed, so it stays open until it has its name: a
// paste of more files than the process may hold open names them a group at a time.
void TestPartialItems::pasteOfMoreFilesThanMayBeOpenNamesThemAll()
{
    constexpr int count = 1500;
    CopyFixture f;
    const QStringList items = f.smallSources(count);
    const auto open = QDir(QStringLiteral("/proc/self/fd"))
                          .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                          .size();
    rlimit given{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &given), 0);
    rlimit fewer = given;
    fewer.rlim_cur = rlim_t(open) + 2 * Platform::PendingWrites::maxOpen + 64;
    QVERIFY(fewer.rlim_cur < rlim_t(count));
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &fewer), 0);
    const BatchOutcome<QString> pasted = f.ops.copyItems(items, f.dest);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &given), 0);
    QVERIFY(!pasted.hasFailures());
    QCOMPARE(pasted.done.size(), count);
    QCOMPARE(f.tree.read(QStringLiteral("dest/f1499.txt")), "x");
}

// The destination cannot be reached for a moment: the item that met it fails before
// anything is copied for it, and leaves nothing behind that would fail the next.
void TestPartialItems::folderThatCannotBeReachedFailsOnlyItsItem()
{
    CopyFixture f;
    const QStringList items = f.smallSources(2);
    int reached = 0;
    f.fileSystem.setBeforeCall([&f, &reached](FileSystemCall call, const QString &path) {
        if (call == FileSystemCall::RealPath && path == f.dest)
            f.fileSystem.failCall(call, path, reached++ == 0 ? ENOENT : 0);
    });
    const BatchOutcome<QString> pasted = f.ops.copyItems(items, f.dest);
    QCOMPARE(pasted.failures.size(), 1);
    QCOMPARE(pasted.failures.first().path, items.first());
    QCOMPARE(pasted.done, QStringList{f.tree.path(QStringLiteral("dest/f1.txt"))});
    QCOMPARE(entries(f.dest), QStringList{QStringLiteral("f1.txt")});
}

// The partials of one batch share a record and its word; two items of one name get hidden
// names of their own.
void TestPartialItems::itemsOfOneNameInOneBatchEachGetAPartial()
{
    CopyFixture f;
    f.fileSystem.setAnonymousFiles(false);
    const QString first = f.tree.file(QStringLiteral("a/same.txt"), "first");
    const QString second = f.tree.file(QStringLiteral("b/same.txt"), "second");
    const QString third = f.tree.file(QStringLiteral("c/same.txt/inner"), "third");
    QStringList partialsWhileWriting;
    f.fileSystem.setBeforeCall([&f, &partialsWhileWriting](FileSystemCall call, const QString &) {
        if (call == FileSystemCall::Rename && partialsWhileWriting.isEmpty())
            partialsWhileWriting = partialsIn(f.dest);
    });
    const BatchOutcome<QString> pasted =
        f.ops.copyItems({first, second, *UrlPath::parentFolder(third)}, f.dest);
    QVERIFY(!pasted.hasFailures());
    QCOMPARE(partialsWhileWriting.size(), 3);
    QCOMPARE(pasted.done, (QStringList{f.tree.path(QStringLiteral("dest/same.txt")),
                                       f.tree.path(QStringLiteral("dest/same 2.txt")),
                                       f.tree.path(QStringLiteral("dest/same 3.txt"))}));
    QCOMPARE(f.tree.read(QStringLiteral("dest/same.txt")), "first");
    QCOMPARE(f.tree.read(QStringLiteral("dest/same 2.txt")), "second");
    QCOMPARE(f.tree.read(QStringLiteral("dest/same 3.txt/inner")), "third");
    QCOMPARE(partialsIn(f.dest), QStringList());
    QCOMPARE(records(), QStringList());
}

// A copy that failed and whose partial could not be removed keeps the record the batch
// shares, while the other copies are named; the next start removes the partial.
void TestPartialItems::aPartialLeftBehindKeepsTheBatchsRecord()
{
    CopyFixture f;
    const QString folder = *UrlPath::parentFolder(f.tree.file(QStringLiteral("kept/inner"), "in"));
    f.fileSystem.failCall(FileSystemCall::CopyData, f.tree.path(QStringLiteral("kept/inner")), EIO);
    f.fileSystem.setBeforeCall([&f](FileSystemCall call, const QString &path) {
        if (call == FileSystemCall::Remove && path.section(u'/', -1).startsWith(u".kept."))
            f.fileSystem.failCall(call, path, EACCES);
    });
    const BatchOutcome<QString> pasted = f.ops.copyItems({folder, f.small}, f.dest);
    QCOMPARE(pasted.failures.size(), 1);
    QCOMPARE(pasted.done, QStringList{f.tree.path(QStringLiteral("dest/small.txt"))});
    QCOMPARE(partialsIn(f.dest).size(), 1);
    QCOMPARE(records().size(), 1);

    removeStalePartials(*Platform::makeLocalFileSystem());
    QCOMPARE(entries(f.dest), QStringList{QStringLiteral("small.txt")});
    QCOMPARE(records(), QStringList());
}

VEL_TEST_MAIN_CORE(TestPartialItems)
#include "test_partial_items.moc"
