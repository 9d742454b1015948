#include "core/duplicate_finder.h"

#include "platform/fake_file_system.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <stop_token>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Core;
using TestSupport::TempTree;

namespace {

// Reads the machine's files, but a read of a named file fails once `failAfter` bytes of
// it were read, and a hook may run after each read.
class FailingReader final : public ContentReader
{
public:
    QHash<QString, qint64> failAfter;
    std::function<void(const QString &path, qint64 readSoFar)> afterRead;

    int open(const QByteArray &path) override
    {
        const int fd = m_files->open(path);
        QMutexLocker lock(&m_mutex);
        if (fd >= 0)
            m_open.insert(fd, {QFile::decodeName(path), 0});
        return fd;
    }
    qint64 read(int fd, char *into, qint64 size) override
    {
        QMutexLocker lock(&m_mutex);
        Open &file = m_open[fd];
        const qint64 limit = failAfter.value(file.path, -1);
        if (limit >= 0 && file.read + size > limit) {
            if (file.read >= limit)
                return -1;
            size = limit - file.read;
        }
        lock.unlock();
        const qint64 got = m_files->read(fd, into, size);
        lock.relock();
        if (got > 0)
            file.read += got;
        const QString path = file.path;
        const qint64 soFar = file.read;
        lock.unlock();
        if (afterRead)
            afterRead(path, soFar);
        return got;
    }
    std::optional<Status> status(int fd) override { return m_files->status(fd); }
    void close(int fd) override
    {
        QMutexLocker lock(&m_mutex);
        m_open.remove(fd);
        m_files->close(fd);
    }
    qsizetype openFiles()
    {
        QMutexLocker lock(&m_mutex);
        return m_open.size();
    }

private:
    struct Open
    {
        QString path;
        qint64 read = 0;
    };
    std::unique_ptr<Platform::FileSystem> m_fileSystem = Platform::makeLocalFileSystem();
    std::unique_ptr<ContentReader> m_files = makeFileContentReader(*m_fileSystem);
    QMutex m_mutex;
    QHash<int, Open> m_open;
};

QByteArray pattern(qint64 size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xff);
    return bytes;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QList<QStringList> pathsOf(const QList<DuplicateGroup> &groups, const TempTree &tree)
{
    QList<QStringList> all;
    for (const DuplicateGroup &group : groups) {
        QStringList paths;
        for (const QString &path : group.paths)
            paths.append(path.mid(tree.root().size() + 1));
        all.append(paths);
    }
    return all;
}

DuplicateSearch searchOf(const TempTree &tree, int threads = 2)
{
    DuplicateSearch search;
    search.root = tree.root();
    search.threads = threads;
    return search;
}

} // namespace

class TestDuplicateFinder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void groupsIdenticalContentsOnly();
    void manyFilesOfOneSize();
    void filesThatDifferInTheFirstBlockAreReadNoFurther_data();
    void filesThatDifferInTheFirstBlockAreReadNoFurther();
    void groupsComeLargestWasteFirst();
    void hiddenFilesAndTheLimit();
    void aReadThatFailsLeavesTheFileOut_data();
    void aReadThatFailsLeavesTheFileOut();
    void aFileTheDiskFailsIsNoDuplicate_data();
    void aFileTheDiskFailsIsNoDuplicate();
    void aFileThatChangesDuringTheScanIsLeftOut();
    void aStopEndsTheScanWhereItIs_data();
    void aStopEndsTheScanWhereItIs();
};

// Equal sizes that differ at the start, only in the last byte, or in the middle; files
// larger than the part read first; empty files; links and hard links.
void TestDuplicateFinder::groupsIdenticalContentsOnly()
{
    TempTree tree;
    const qint64 big = 300 * 1024;
    const QByteArray same = pattern(big, 1);
    QByteArray lastByte = same;
    lastByte[big - 1] = char(lastByte[big - 1] ^ 1);
    QByteArray middle = same;
    middle[big / 2] = char(middle[big / 2] ^ 1);
    QByteArray start = same;
    start[0] = char(start[0] ^ 1);
    tree.file(QStringLiteral("a/big 10"), same);
    tree.file(QStringLiteral("a/big 2"), same);
    tree.file(QStringLiteral("c/last"), lastByte);
    tree.file(QStringLiteral("c/middle"), middle);
    tree.file(QStringLiteral("c/start"), start);
    tree.file(QStringLiteral("one/x"), "1");
    tree.file(QStringLiteral("two/x"), "1");
    tree.file(QStringLiteral("two/y"), "2");
    tree.file(QStringLiteral("empty1"));
    tree.file(QStringLiteral("empty2"));
    tree.symlink(QStringLiteral("link"), tree.path(QStringLiteral("a/big 10")));
    QCOMPARE(::link(QFile::encodeName(tree.path(u"one/x"_s)).constData(),
                    QFile::encodeName(tree.path(u"one/x-hard"_s)).constData()),
             0);
    for (const int threads : {1, 4}) {
        FailingReader reader;
        const QList<DuplicateGroup> groups = findDuplicates(searchOf(tree, threads), reader);
        QCOMPARE(pathsOf(groups, tree),
                 (QList<QStringList>{{u"a/big 2"_s, u"a/big 10"_s},
                                     {u"one/x"_s, u"one/x-hard"_s, u"two/x"_s}}));
        QCOMPARE(groups.first().key, sha256(same));
        QCOMPARE(groups.first().size, big);
        QCOMPARE(groups.last().key, sha256("1"));
        QCOMPARE(reader.openFiles(), 0);
    }
}

// More files of one size and first block than are read side by side: copies that land
// in different batches still group, with the digest of their contents.
void TestDuplicateFinder::manyFilesOfOneSize()
{
    TempTree tree;
    const qint64 size = 10000;
    const auto variant = [&](int n) {
        QByteArray bytes = pattern(size, 5);
        bytes[size - 1 - n] = char(n); // after the first block, so that all heads agree
        return bytes;
    };
    QSet<QStringList> expected;
    QHash<QString, QString> keys;
    const auto add = [&](int n, int copies) {
        QStringList paths;
        for (int c = 0; c < copies; ++c) {
            const QString name = QStringLiteral("v%1-%2").arg(n).arg(c);
            tree.file(name, variant(n));
            paths.append(name);
        }
        paths.sort();
        if (copies > 1)
            expected.insert(paths);
        keys.insert(QStringLiteral("v%1").arg(n), sha256(variant(n)));
    };
    add(1, 20);
    add(2, 20);
    for (int n = 3; n < 13; ++n)
        add(n, 2);
    add(13, 1);
    for (const int threads : {1, 3}) {
        FailingReader reader;
        const QList<DuplicateGroup> groups = findDuplicates(searchOf(tree, threads), reader);
        QSet<QStringList> found;
        for (QStringList paths : pathsOf(groups, tree)) {
            paths.sort();
            found.insert(paths);
        }
        QCOMPARE(found, expected);
        for (const DuplicateGroup &group : groups) {
            const QString name = group.paths.first().section(QLatin1Char('/'), -1);
            QCOMPARE(group.key, keys.value(name.section(QLatin1Char('-'), 0, 0)));
        }
        QCOMPARE(reader.openFiles(), 0);
    }
}

void TestDuplicateFinder::filesThatDifferInTheFirstBlockAreReadNoFurther_data()
{
    // A few files of one size are compared side by side from their first block on; many
    // have their first blocks hashed first.
    QTest::addColumn<int>("files");
    QTest::newRow("a few of one size") << 3;
    QTest::newRow("many of one size") << 20;
}

// Files of one size that differ in their first 4 KiB are read no further, whichever way
// they are compared; the two copies among them are read whole.
void TestDuplicateFinder::filesThatDifferInTheFirstBlockAreReadNoFurther()
{
    QFETCH(int, files);
    TempTree tree;
    const qint64 size = 300 * 1024;
    for (int i = 0; i < files; ++i) {
        QByteArray bytes = pattern(size, 2);
        bytes[100] = char(i);
        tree.file(QStringLiteral("f%1").arg(i), bytes);
    }
    tree.file(QStringLiteral("copy"), tree.read(QStringLiteral("f0")));
    FailingReader reader;
    QMutex mutex;
    QHash<QString, qint64> readOf;
    reader.afterRead = [&](const QString &path, qint64 soFar) {
        QMutexLocker lock(&mutex);
        readOf[path.section(QLatin1Char('/'), -1)] =
            std::max(readOf.value(path.section(QLatin1Char('/'), -1)), soFar);
    };
    QCOMPARE(pathsOf(findDuplicates(searchOf(tree), reader), tree),
             (QList<QStringList>{{u"copy"_s, u"f0"_s}}));
    for (int i = 1; i < files; ++i)
        QCOMPARE(readOf.value(QStringLiteral("f%1").arg(i)), qint64(4096));
    QCOMPARE(readOf.value(QStringLiteral("copy")), size);
    QCOMPARE(reader.openFiles(), 0);
}

// Three 10-byte copies waste 20 bytes, two 15-byte copies 15; equal waste goes by the
// name of the first file, digits by their value.
void TestDuplicateFinder::groupsComeLargestWasteFirst()
{
    TempTree tree;
    for (const char *name : {"p/ten1", "p/ten2", "p/ten3"})
        tree.file(QString::fromLatin1(name), "0123456789");
    for (const char *name : {"q/fifteen1", "q/fifteen2"})
        tree.file(QString::fromLatin1(name), "0123456789abcde");
    for (const char *name : {"r/file10", "r/file9"})
        tree.file(QString::fromLatin1(name), "ABCDEFGHIJKLMNO");
    FailingReader reader;
    QCOMPARE(pathsOf(findDuplicates(searchOf(tree), reader), tree),
             (QList<QStringList>{{u"p/ten1"_s, u"p/ten2"_s, u"p/ten3"_s},
                                 {u"q/fifteen1"_s, u"q/fifteen2"_s},
                                 {u"r/file9"_s, u"r/file10"_s}}));
}

void TestDuplicateFinder::hiddenFilesAndTheLimit()
{
    TempTree tree;
    tree.file(QStringLiteral("a"), "same");
    tree.file(QStringLiteral(".b"), "same");
    tree.file(QStringLiteral(".git/c"), "same");
    FailingReader reader;
    DuplicateSearch search = searchOf(tree);
    QCOMPARE(findDuplicates(search, reader), QList<DuplicateGroup>());
    search.includeHidden = true;
    QCOMPARE(pathsOf(findDuplicates(search, reader), tree),
             (QList<QStringList>{{u".b"_s, u".git/c"_s, u"a"_s}}));
    search.limit = 1;
    QCOMPARE(findDuplicates(search, reader), QList<DuplicateGroup>());
}

// The machine's reader goes through the file system: a file whose opening or reading
// fails there is in no group, and its copies are no duplicates without it.
void TestDuplicateFinder::aFileTheDiskFailsIsNoDuplicate_data()
{
    QTest::addColumn<Platform::FileSystemCall>("call");
    QTest::addColumn<qint64>("size");
    QTest::newRow("open") << Platform::FileSystemCall::OpenFile << qint64(10);
    QTest::newRow("read of a small file") << Platform::FileSystemCall::ReadFile << qint64(10);
    QTest::newRow("read of a large file")
        << Platform::FileSystemCall::ReadFile << qint64(300 * 1024);
}

void TestDuplicateFinder::aFileTheDiskFailsIsNoDuplicate()
{
    QFETCH(Platform::FileSystemCall, call);
    QFETCH(qint64, size);
    TempTree tree;
    const QByteArray bytes = pattern(size, 3);
    tree.file(u"a"_s, bytes);
    const QString failing = tree.file(u"b"_s, bytes);
    tree.file(u"sub/c"_s, bytes);
    tree.file(u"sub/d"_s, bytes);
    Platform::FakeFileSystem fileSystem;
    fileSystem.failCall(call, failing, EIO);
    fileSystem.failCall(call, tree.path(u"sub/d"_s), EIO);
    const auto reader = makeFileContentReader(fileSystem);
    for (const int threads : {1, 4})
        QCOMPARE(pathsOf(findDuplicates(searchOf(tree, threads), *reader), tree),
                 (QList<QStringList>{{u"a"_s, u"sub/c"_s}}));
    fileSystem.failCall(call, tree.path(u"sub/c"_s), EIO);
    QCOMPARE(findDuplicates(searchOf(tree), *reader), QList<DuplicateGroup>());
}

void TestDuplicateFinder::aReadThatFailsLeavesTheFileOut_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("failAfter");
    QTest::newRow("in the first part") << qint64(40000) << qint64(20000);
    QTest::newRow("after the first part") << qint64(400000) << qint64(200000);
    QTest::newRow("at once") << qint64(400000) << qint64(0);
}

// Two files alike up to where their reads fail and different after it would share the
// digest of what was read: neither may be grouped. A third, read whole, groups with
// the copy of itself only.
void TestDuplicateFinder::aReadThatFailsLeavesTheFileOut()
{
    QFETCH(qint64, size);
    QFETCH(qint64, failAfter);
    TempTree tree;
    const QByteArray prefix = pattern(size, 7);
    QByteArray first = prefix;
    QByteArray second = prefix;
    first[size - 10] = 'x';
    second[size - 10] = 'y';
    const QString failing1 = tree.file(QStringLiteral("f1"), first);
    const QString failing2 = tree.file(QStringLiteral("f2"), second);
    const QString failingCopy = tree.file(QStringLiteral("f3"), first);
    tree.file(QStringLiteral("g"), first);
    FailingReader reader;
    reader.failAfter = {{failing1, failAfter}, {failing2, failAfter}, {failingCopy, failAfter}};
    QCOMPARE(findDuplicates(searchOf(tree), reader), QList<DuplicateGroup>());
    reader.failAfter.remove(failing1);
    QCOMPARE(pathsOf(findDuplicates(searchOf(tree), reader), tree),
             (QList<QStringList>{{u"f1"_s, u"g"_s}}));
}

void TestDuplicateFinder::aFileThatChangesDuringTheScanIsLeftOut()
{
    TempTree tree;
    const QByteArray contents = pattern(200000, 3);
    const QString changing = tree.file(QStringLiteral("changing"), contents);
    tree.file(QStringLiteral("copy1"), contents);
    tree.file(QStringLiteral("copy2"), contents);
    FailingReader reader;
    bool touched = false;
    reader.afterRead = [&](const QString &path, qint64) {
        if (path != changing || touched)
            return;
        touched = true;
        // Same size, same bytes even, but written to: its contents may be anything.
        const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(changing).constData(), times, 0);
    };
    QCOMPARE(pathsOf(findDuplicates(searchOf(tree, 1), reader), tree),
             (QList<QStringList>{{u"copy1"_s, u"copy2"_s}}));
}

void TestDuplicateFinder::aStopEndsTheScanWhereItIs_data()
{
    // Copies of 512 KiB. Twenty: a first block each hashed, then the first block and
    // four chunks each, read side by side sixteen files at a time. Eight: read side by
    // side from the start.
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("stopAtRead");
    QTest::newRow("among the first blocks") << 20 << 5;
    QTest::newRow("while reading contents side by side") << 20 << 20 + 16 + 3;
    QTest::newRow("a few copies, in the first block") << 8 << 3;
    QTest::newRow("a few copies, after the first block") << 8 << 8 + 8 + 3;
}

// Quitting during a long scan: the scan reads on only as far as the files of one step
// side by side, leaves no file open and finds nothing.
void TestDuplicateFinder::aStopEndsTheScanWhereItIs()
{
    QFETCH(int, copies);
    QFETCH(int, stopAtRead);
    TempTree tree;
    const QByteArray contents = pattern(512 * 1024, 9);
    for (int i = 0; i < copies; ++i)
        tree.file(QStringLiteral("copy-%1").arg(i), contents);
    std::stop_source stop;
    std::atomic<int> reads = 0;
    FailingReader reader;
    reader.afterRead = [&](const QString &, qint64) {
        if (++reads == stopAtRead)
            stop.request_stop();
    };
    QVERIFY(findDuplicates(searchOf(tree, 1), reader, stop.get_token()).isEmpty());
    QVERIFY2(reads - stopAtRead <= 16, qPrintable(QString::number(reads.load())));
    QCOMPARE(reader.openFiles(), 0);
    // Not stopped, the same scan reads every file to its end.
    reads = 0;
    FailingReader whole;
    whole.afterRead = [&](const QString &, qint64) { ++reads; };
    QCOMPARE(findDuplicates(searchOf(tree, 1), whole).size(), 1);
    QVERIFY(reads > copies * 4);
}

VEL_TEST_MAIN_CORE(TestDuplicateFinder)
#include "test_duplicate_finder.moc"
