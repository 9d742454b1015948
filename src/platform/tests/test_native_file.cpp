#include "platform/native_file.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Platform;

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The calls a PendingWrites made, in their order: 's' a start, 'w' a wait for the file,
// 'c' a close, 'f' a folder's flush, each with its descriptor's number.
struct RecordedCall
{
    char call;
    int fd;
    bool operator==(const RecordedCall &) const = default;
};
std::mutex recordedMutex;
std::vector<RecordedCall> recorded;

int recordCall(char call, int fd)
{
    const std::lock_guard lock(recordedMutex);
    recorded.push_back({call, fd});
    return 0;
}

std::vector<RecordedCall> takeRecorded()
{
    const std::lock_guard lock(recordedMutex);
    return std::exchange(recorded, {});
}

const PendingWrites::Calls recordingCalls{
    [](int fd) { return recordCall('s', fd); }, [](int fd) { return recordCall('w', fd); },
    [](int fd) { return recordCall('c', fd); }, [](int fd) { return recordCall('f', fd); }};

// Runs `check` with the process on all its processors and then on one alone.
template <typename Check> void onSeveralProcessorsAndOnOne(Check check)
{
    cpu_set_t given;
    CPU_ZERO(&given);
    QCOMPARE(::sched_getaffinity(0, sizeof given, &given), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &given)) {
            CPU_SET(cpu, &one);
            break;
        }
    for (const cpu_set_t *processors : {&given, &one}) {
        QCOMPARE(::sched_setaffinity(0, sizeof *processors, processors), 0);
        check();
        QCOMPARE(::sched_setaffinity(0, sizeof given, &given), 0);
        if (QTest::currentTestFailed())
            return;
    }
}

qsizetype openDescriptors()
{
    // Dangling links too: a pipe's entry points nowhere on the disk.
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

} // namespace

class TestNativeFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyRegularFilesOpen_data();
    void onlyRegularFilesOpen();
    void readsWholeFileAndSeesItsEnd();
    void folderNamesEachEntryByItsOwnKind();
    void pendingWritesAreWaitedForTogether();
    void pendingWritesStartInRunsAndWaitForAllBeforeReturning();
    void onlyJournallingFileSystemsFlushATreeByItsTop();
    void filesTheCallerClosesAreWaitedForAndLeftOpen();
    void aFileWithNoNameGetsOnlyAFreeName_data();
    void aFileWithNoNameGetsOnlyAFreeName();

private:
    void waitForPendingWrites();
    void startInRunsAndWaitForAll();
};

void TestNativeFile::onlyRegularFilesOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<LastLink>("links");
    QTest::addColumn<int>("expected"); // 0: opened, else the negated errno value
    QTest::newRow("file") << "file" << LastLink::Refuse << 0;
    QTest::newRow("link followed") << "link" << LastLink::Follow << 0;
    QTest::newRow("link refused") << "link" << LastLink::Refuse << -ELOOP;
    // A FIFO nobody writes to would hold a blocking open for ever.
    QTest::newRow("fifo") << "fifo" << LastLink::Follow << -EINVAL;
    QTest::newRow("folder") << "folder" << LastLink::Follow << -EINVAL;
    QTest::newRow("missing") << "missing" << LastLink::Follow << -ENOENT;
}

void TestNativeFile::onlyRegularFilesOpen()
{
    QFETCH(QString, name);
    QFETCH(LastLink, links);
    QFETCH(int, expected);
    TestSupport::TempTree tree;
    tree.file(QStringLiteral("file"), "12345");
    tree.symlink(QStringLiteral("link"), QStringLiteral("file"));
    tree.folder(QStringLiteral("folder"));
    QCOMPARE(::mkfifo(native(tree.path(QStringLiteral("fifo"))).constData(), 0600), 0);

    NativeFolder folder(native(tree.root()).constData());
    QVERIFY(folder.isOpen());
    OpenFileStatus status;
    const int fd = openRegularFileAt(folder.fd(), native(name).constData(), links, &status);
    if (fd >= 0)
        closeFile(fd);
    QCOMPARE(fd >= 0 ? 0 : fd, expected);
    if (expected == 0) {
        QCOMPARE(status.size, 5);
        QVERIFY(S_ISREG(status.mode));
    }
    const NativeFile byPath(native(tree.path(name)).constData(), links);
    QCOMPARE(byPath.isOpen(), expected == 0);
}

void TestNativeFile::readsWholeFileAndSeesItsEnd()
{
    TestSupport::TempTree tree;
    const QByteArray contents(100'000, 'x');
    NativeFile file(native(tree.file(QStringLiteral("big"), contents)).constData());
    QVERIFY(file.isOpen());
    QCOMPARE(file.size(), contents.size());
    QByteArray into(contents.size() + 1, '\0');
    // More room than the file holds: the read stops at its end, not at an error.
    QCOMPARE(file.fill(into.data(), into.size()), std::optional<std::int64_t>(contents.size()));
    QCOMPARE(into.left(contents.size()), contents);
    QCOMPARE(file.fill(into.data(), 1), std::optional<std::int64_t>(0));
    QVERIFY(!NativeFile("/nonexistent").fill(into.data(), 1));
}

void TestNativeFile::folderNamesEachEntryByItsOwnKind()
{
    TestSupport::TempTree tree;
    tree.file(QStringLiteral("file"));
    tree.folder(QStringLiteral("folder/inner"));
    tree.symlink(QStringLiteral("link to folder"), QStringLiteral("folder"));
    NativeFolder folder(native(tree.root()).constData());
    QSet<QString> seen;
    while (const auto entry = folder.next()) {
        const char *kind = entry->kind == NativeFolder::Kind::RegularFile ? "file"
                           : entry->kind == NativeFolder::Kind::Folder    ? "folder"
                                                                          : "other";
        seen.insert(QFile::decodeName(entry->name) + u':' + QLatin1String(kind));
    }
    QCOMPARE(seen, (QSet<QString>{u".:folder"_s, u"..:folder"_s, u"file:file"_s, u"folder:folder"_s,
                                  u"link to folder:other"_s}));
    // A folder is entered from the one above it, never through a link.
    QVERIFY(NativeFolder(folder, "folder").isOpen());
    QVERIFY(!NativeFolder(folder, "link to folder").isOpen());
    QVERIFY(!NativeFolder(folder, "file").isOpen());
}

// A batch's files are flushed together, with a bounded number of them open at a time; a
// write-out that failed is reported by the next wait, once. The same on one processor as
// on several.
void TestNativeFile::pendingWritesAreWaitedForTogether()
{
    onSeveralProcessorsAndOnOne([this] { waitForPendingWrites(); });
}

// Small files' write-outs start a run at a time, back to back, so that the system can
// merge their writes, and each file is flushed after its start; waitAll hands over the
// rest and returns only once every file handed over was flushed and closed, whatever run
// it was in.
void TestNativeFile::pendingWritesStartInRunsAndWaitForAllBeforeReturning()
{
    onSeveralProcessorsAndOnOne([this] { startInRunsAndWaitForAll(); });
}

// Where each call on `fd` is in `calls`, in their order, one place per call of the kind.
std::vector<std::size_t> placesOf(const std::vector<RecordedCall> &calls, char call, int fd)
{
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == RecordedCall{call, fd})
            places.push_back(i);
    return places;
}

// Each of the files `first` to `first + count - 1` was started, then flushed, then closed,
// once each; a run's files were started in the order they came.
void checkStartedFlushedClosed(const std::vector<RecordedCall> &calls, int first, int count)
{
    std::size_t lastStart = 0;
    for (int fd = first; fd < first + count; ++fd) {
        const std::vector<std::size_t> start = placesOf(calls, 's', fd);
        const std::vector<std::size_t> flush = placesOf(calls, 'w', fd);
        const std::vector<std::size_t> close = placesOf(calls, 'c', fd);
        QCOMPARE(start.size(), std::size_t(1));
        QCOMPARE(flush.size(), std::size_t(1));
        QCOMPARE(close.size(), std::size_t(1));
        QVERIFY(start[0] < flush[0] && flush[0] < close[0]);
        if (fd % int(PendingWrites::startRun) != 0)
            QVERIFY(start[0] > lastStart);
        lastStart = start[0];
    }
}

void TestNativeFile::startInRunsAndWaitForAll()
{
    constexpr int run = int(PendingWrites::startRun);
    PendingWrites pending(recordingCalls);
    for (int fd = 0; fd < run - 1; ++fd)
        pending.addFile(fd);
    QVERIFY(takeRecorded().empty());
    pending.addFile(run - 1);
    // The run is under way now, on the batch's threads: wait drains it.
    const int rest = run / 2;
    for (int fd = run; fd < run + rest; ++fd)
        pending.addFile(fd);
    QCOMPARE(pending.waitAll(), 0);
    const std::vector<RecordedCall> calls = takeRecorded();
    QCOMPARE(calls.size(), std::size_t(3 * (run + rest)));
    checkStartedFlushedClosed(calls, 0, run + rest);
    // The next batch counts its runs afresh.
    pending.addFile(1000);
    QVERIFY(takeRecorded().empty());
    QCOMPARE(pending.waitAll(), 0);
    QCOMPARE(takeRecorded(), (std::vector<RecordedCall>{{'s', 1000}, {'w', 1000}, {'c', 1000}}));
}

void TestNativeFile::waitForPendingWrites()
{
    TestSupport::TempTree tree;
    const qsizetype before = openDescriptors();
    const auto newFile = [&tree](int i) {
        const int fd = createNewFile(native(tree.path(u"f%1"_s.arg(i))).constData(), 0600);
        return fd >= 0 && ::write(fd, "data", 4) == 4 ? fd : -1;
    };
    {
        PendingWrites pending;
        for (int i = 0; i < int(PendingWrites::maxOpen) + 10; ++i) {
            const int fd = newFile(i);
            QVERIFY(fd >= 0);
            pending.addFile(fd);
            QVERIFY(openDescriptors() - before <= qsizetype(PendingWrites::maxOpen));
        }
        pending.addFolder(::open(native(tree.root()).constData(), O_RDONLY | O_DIRECTORY));
        QCOMPARE(pending.waitAll(), 0);
        QCOMPARE(openDescriptors(), before);
        QCOMPARE(tree.read(u"f3"_s), "data");

        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[1]);
        pending.addFile(ends[0]); // a pipe cannot be written out
        QCOMPARE(pending.waitAll(), ESPIPE);
        QCOMPARE(pending.waitAll(), 0);
        // What is still handed over when the object goes is closed with it.
        pending.addFile(newFile(1000));
    }
    QCOMPARE(openDescriptors(), before);
}

// A memory stick's FAT has no journal to carry a new folder's entries along with those of
// the folder it was made in: a copied tree there flushes each of its folders.
void TestNativeFile::onlyJournallingFileSystemsFlushATreeByItsTop()
{
    const struct
    {
        long type;
        bool inOrder;
    } cases[] = {{0xEF53, true},      {0x58465342, true},  {0x9123683E, true}, {0x4d44, false},
                 {0x2011BAB0, false}, {0x65735546, false}, {0x6969, false},    {0xFE534D42, false}};
    for (const auto &c : cases)
        QVERIFY2(Platform::writesMetadataInOrder(c.type) == c.inOrder,
                 QByteArray::number(qlonglong(c.type), 16).constData());
}

// A file with no name yet is gone once closed: the batch flushes it as any other and
// leaves closing it to the caller, also when the batch goes first.
void TestNativeFile::filesTheCallerClosesAreWaitedForAndLeftOpen()
{
    using enum PendingWrites::Closing;
    {
        PendingWrites pending(recordingCalls);
        pending.addFile(1, Caller);
        pending.addFile(2, Caller);
        pending.addFile(3, Batch);
        QCOMPARE(pending.waitAll(), 0);
        std::vector<RecordedCall> calls = takeRecorded();
        const auto byFile = [](const RecordedCall &a, const RecordedCall &b) {
            return std::pair(a.fd, a.call) < std::pair(b.fd, b.call);
        };
        std::sort(calls.begin(), calls.end(), byFile);
        QCOMPARE(calls, (std::vector<RecordedCall>{
                            {'s', 1}, {'w', 1}, {'s', 2}, {'w', 2}, {'c', 3}, {'s', 3}, {'w', 3}}));
        pending.addFile(4, Caller);
        pending.addFile(5, Batch);
    }
    QCOMPARE(takeRecorded(), (std::vector<RecordedCall>{{'c', 5}}));
}

void TestNativeFile::aFileWithNoNameGetsOnlyAFreeName_data()
{
    QTest::addColumn<Platform::OpenFileNaming>("how");
    // Older systems refuse the first to unprivileged users; the second is the way back.
    QTest::newRow("by its descriptor") << Platform::OpenFileNaming::ByDescriptor;
    QTest::newRow("through /proc") << Platform::OpenFileNaming::ThroughProc;
}

void TestNativeFile::aFileWithNoNameGetsOnlyAFreeName()
{
    QFETCH(Platform::OpenFileNaming, how);
    TestSupport::TempTree tree;
    tree.file(QStringLiteral("taken"), "keep");
    const int fd =
        ::open(QFile::encodeName(tree.root()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "data", 4), ssize_t(4));
    const auto named = [&](const QString &name) {
        return Platform::nameOpenFile(fd, QFile::encodeName(tree.path(name)).constData(), how);
    };
    QCOMPARE(named(QStringLiteral("taken")), EEXIST);
    QCOMPARE(named(QStringLiteral("missing/file")), ENOENT);
    QCOMPARE(named(QStringLiteral("file")), 0);
    QCOMPARE(::close(fd), 0);
    QCOMPARE(tree.read(QStringLiteral("taken")), QByteArray("keep"));
    QCOMPARE(tree.read(QStringLiteral("file")), QByteArray("data"));
}

VEL_TEST_MAIN_CORE(TestNativeFile)
#include "test_native_file.moc"
