// Small files that another program or the user may have put in place, read whole
// without ever waiting on what stands there and without reading past a limit.

#include "platform/fake_file_system.h"
#include "platform/small_file.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

using namespace Platform;

// Tests readSmallFile on real files, links, special files and /proc, and the fake file system's
// failure injection.
class TestSmallFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsWholeFilesWithinTheLimit_data();
    void readsWholeFilesWithinTheLimit();
    void refusesWhatIsNoSmallRegularFile_data();
    void refusesWhatIsNoSmallRegularFile();
    void readsAFileThatTellsNoSize();
    void fakeFailsAReadAsAsked();
};

void TestSmallFile::readsWholeFilesWithinTheLimit_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("empty") << QByteArray() << qint64(16);
    QTest::newRow("shorter than the limit") << QByteArray("{\"a\": 1}\n") << qint64(4096);
    // A file exactly as long as the limit is accepted: 4096 bytes with a limit of 4096.
    QTest::newRow("exactly the limit") << QByteArray(4096, 'x') << qint64(4096);
    // A limit of 0 still accepts a file with nothing in it.
    QTest::newRow("a limit of nothing, an empty file") << QByteArray() << qint64(0);
}

void TestSmallFile::readsWholeFilesWithinTheLimit()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, limit);
    TestSupport::TempTree tree;
    const QString path = tree.file(QStringLiteral("file"), content);
    const Result<QByteArray> read = readSmallFile(path, limit);
    QVERIFY2(read, qPrintable(read ? QString() : read.error().message));
    QCOMPARE(*read, content);
    // Through a link too: the settings of some users are links into a folder they keep.
    const QString link = tree.symlink(QStringLiteral("link"), path);
    QCOMPARE(readSmallFile(link, limit).value_or({}), content);
}

void TestSmallFile::refusesWhatIsNoSmallRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    // Anything that is not a regular file gives EINVAL, a file over the limit gives EFBIG, and a
    // missing target gives ENOENT.
    QTest::newRow("a FIFO that nobody writes") << QStringLiteral("fifo") << EINVAL;
    QTest::newRow("a link to an endless device") << QStringLiteral("zero") << EINVAL;
    QTest::newRow("a folder") << QStringLiteral("folder") << EINVAL;
    // 4097 bytes against the limit of 4096.
    QTest::newRow("one byte over the limit") << QStringLiteral("long") << EFBIG;
    QTest::newRow("nothing there") << QStringLiteral("missing") << ENOENT;
    // A dangling link reports ENOENT, so the link is followed, not read as a link.
    QTest::newRow("a link to nothing") << QStringLiteral("dangling") << ENOENT;
}

void TestSmallFile::refusesWhatIsNoSmallRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    TestSupport::TempTree tree;
    // This only builds the path. For "missing" nothing is created there.
    const QString path = tree.path(QStringLiteral("file"));
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"zero")
        tree.symlink(QStringLiteral("file"), QStringLiteral("/dev/zero"));
    else if (kind == u"folder")
        tree.folder(QStringLiteral("file"));
    else if (kind == u"long")
        tree.file(QStringLiteral("file"), QByteArray(4097, 'x'));
    else if (kind == u"dangling")
        tree.symlink(QStringLiteral("file"), tree.path(QStringLiteral("gone")));
    // The read runs under a watchdog named for it, because a FIFO with no writer or /dev/zero
    // could otherwise keep a read waiting.
    const TestSupport::Watchdog watchdog("reading a small file");
    const Result<QByteArray> read = readSmallFile(path, 4096);
    QVERIFY(!read);
    QCOMPARE(read.error().code, error);
    // The message names the file, for the log line of whoever refuses it.
    QVERIFY2(read.error().message.contains(path), qPrintable(read.error().message));
}

// The system's own files tell a size of 0 and hold more: they are read to their end.
void TestSmallFile::readsAFileThatTellsNoSize()
{
    // A limit of 1 << 20, which is 1,048,576 bytes, leaves room for the whole status file.
    const Result<QByteArray> status = readSmallFile(QStringLiteral("/proc/self/status"), 1 << 20);
    QVERIFY(status);
    QVERIFY(status->contains("Pid:"));
    // With a limit of 16 the read is refused with EFBIG, even though the file reports its size as
    // 0.
    const Result<QByteArray> cut = readSmallFile(QStringLiteral("/proc/self/status"), 16);
    QVERIFY(!cut);
    QCOMPARE(cut.error().code, EFBIG);
}

void TestSmallFile::fakeFailsAReadAsAsked()
{
    TestSupport::TempTree tree;
    const QString path = tree.file(QStringLiteral("file"), "content");
    FakeFileSystem fake;
    // Before any failure is asked for, the fake reads the real file's content.
    QCOMPARE(fake.readSmallFile(path, 64).value_or({}), QByteArray("content"));
    // From here on, reads of this path fail with the given errno, EIO.
    fake.failCall(FileSystemCall::ReadFile, path, EIO);
    const Result<QByteArray> read = fake.readSmallFile(path, 64);
    QVERIFY(!read);
    QCOMPARE(read.error().code, EIO);
}

VEL_TEST_MAIN_CORE(TestSmallFile)
#include "test_small_file.moc"
