/*
 * Checks folder measuring against a temporary tree made on disk and read through
 * Platform::FakeFileSystem: each scan yields one row per top-level item with its total size,
 * sorted largest first and then by name, plus a grand total. The tests cover hidden entries,
 * thread counts, links, a FIFO, hard links, a name that is not UTF-8, stopped and unreadable
 * scans, and how the mount table puts devices into pseudo and distant sets.
 */
#include "core/folder_size.h"

#include "platform/fake_file_system.h"
#include "platform/mount_table.h"
#include "platform/path_codec.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Core;
using TestSupport::TempTree;

namespace {

using Sizes = QList<QPair<QString, qint64>>;

// Flattens a scan into (name, size) pairs in row order, so that a whole expected list, order
// included, can be compared in one step.
Sizes sizesOf(const FolderSizeEntry::Scan &scan)
{
    Sizes sizes;
    for (qsizetype row = 0; row < scan.size(); ++row)
        sizes.append({scan.name(row), scan.sizeAt(row)});
    return sizes;
}

// Gives one file another name; the test fails if the system call does not return 0.
void hardLink(const QString &from, const QString &to)
{
    QCOMPARE(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
}

} // namespace

class TestFolderSize : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void measuresEachItemLargestFirst_data();
    void measuresEachItemLargestFirst();
    void hardLinksCountOnce();
    void rowsAreMadeFromTheNamesOnDisk();
    void aStoppedScanGivesNothing();
    void unreadableFolderGivesNothing();
    void mountTableNamesPseudoAndDistantFileSystems();
};

void TestFolderSize::measuresEachItemLargestFirst_data()
{
    QTest::addColumn<bool>("showHidden");
    QTest::addColumn<int>("threads");
    QTest::addColumn<Sizes>("sizes");
    // The link's own size is the length of its target text.
    const Sizes visible{{u"big"_s, 1500}, {u"b.txt"_s, 100}, {u"c.txt"_s, 100},
                        {u"link"_s, 3},   {u"empty"_s, 0},   {u"pipe"_s, 0}};
    // The one-thread and four-thread rows expect the same list, so splitting the walk between
    // threads must not change sizes or order.
    QTest::newRow("hidden left out, one thread") << false << 1 << visible;
    QTest::newRow("hidden left out, four threads") << false << 4 << visible;
    // With hidden entries counted, big grows by .cache/three to 1000 + 500 + 200 = 1700, and .git
    // appears with its 400 bytes.
    QTest::newRow("hidden counted")
        << true << 4
        << Sizes{{u"big"_s, 1700}, {u".git"_s, 400}, {u"b.txt"_s, 100}, {u"c.txt"_s, 100},
                 {u"link"_s, 3},   {u"empty"_s, 0},  {u"pipe"_s, 0}};
}

// Folders add up every file below them, hidden ones only when shown; a link to a
// large folder counts its own bytes; a FIFO is never opened; equal sizes go by name.
void TestFolderSize::measuresEachItemLargestFirst()
{
    QFETCH(bool, showHidden);
    QFETCH(int, threads);
    QFETCH(Sizes, sizes);
    TempTree tree;
    // With hidden entries left out, big is one plus deep/er/two: 1000 + 500 = 1500.
    tree.file(QStringLiteral("big/one"), QByteArray(1000, 'x'));
    tree.file(QStringLiteral("big/deep/er/two"), QByteArray(500, 'x'));
    tree.file(QStringLiteral("big/.cache/three"), QByteArray(200, 'x'));
    tree.file(QStringLiteral(".git/objects/pack"), QByteArray(400, 'x'));
    tree.file(QStringLiteral("c.txt"), QByteArray(100, 'c'));
    tree.file(QStringLiteral("b.txt"), QByteArray(100, 'b'));
    tree.folder(QStringLiteral("empty"));
    tree.symlink(QStringLiteral("link"), QStringLiteral("big"));
    // A link back up inside big: the expected 1500 shows that the walk adds no bytes through it.
    tree.symlink(QStringLiteral("big/loop"), QStringLiteral(".."));
    // A FIFO in the root; its row is expected at size 0.
    QCOMPARE(::mkfifo(QFile::encodeName(tree.path(u"pipe"_s)).constData(), 0600), 0);
    Platform::FakeFileSystem fileSystem;
    const FolderSizeEntry::Scan scan =
        FolderSizeEntry::scan(fileSystem, tree.root(), showHidden, threads);
    QCOMPARE(sizesOf(scan), sizes);
    qint64 sum = 0;
    for (const auto &[name, size] : sizes)
        sum += size;
    QCOMPARE(scan.total(), sum);
    // Row 0 is the largest item, big, and its id is its full path.
    const FolderSizeEntry big = scan.entry(0);
    QCOMPARE(big.id, tree.path(QStringLiteral("big")));
    QVERIFY(big.isDirectory);
    // Index size - 3 is the link in both lists: row 3 of 6 without hidden entries, row 4 of 7 with
    // them; a link to a folder is not a folder row.
    QVERIFY(!scan.isDirectory(sizes.size() - 3)); // the link
    // folderSize on big alone must agree with big's row in the root scan.
    QCOMPARE(folderSize(tree.path(QStringLiteral("big")), showHidden, threads),
             sizes.first().second);
}

void TestFolderSize::hardLinksCountOnce()
{
    TempTree tree;
    const QString original = tree.file(QStringLiteral("a/original"), QByteArray(700, 'x'));
    tree.folder(QStringLiteral("b"));
    hardLink(original, tree.path(QStringLiteral("a/again")));
    hardLink(original, tree.path(QStringLiteral("b/elsewhere")));
    hardLink(original, tree.path(QStringLiteral("top")));
    // The same tree is expected to give the same answer with one thread and with four.
    for (const int threads : {1, 4}) {
        Platform::FakeFileSystem fileSystem;
        const FolderSizeEntry::Scan scan =
            FolderSizeEntry::scan(fileSystem, tree.root(), false, threads);
        // All four names share one 700-byte file, so its bytes count once: here under a, while b
        // and top show 0 and the total stays 700.
        QCOMPARE(sizesOf(scan), (Sizes{{u"a"_s, 700}, {u"b"_s, 0}, {u"top"_s, 0}}));
        QCOMPARE(scan.total(), 700);
        QCOMPARE(folderSize(tree.root(), false, threads), 700);
    }
}

// A row's path, URL and name come from the bytes the folder holds, so that a name that is
// not UTF-8 still leads to its own item, and a URL keeps characters that mean something
// in URLs as they are in the name.
void TestFolderSize::rowsAreMadeFromTheNamesOnDisk()
{
    TempTree tree;
    // Builds the path as raw bytes, so that the file's name holds a byte that is not valid UTF-8.
    const QByteArray latin1 = QFile::encodeName(tree.root()) + "/caf\xe9.txt";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "12345", 5), 5);
    ::close(fd);
    tree.file(u"日本/語"_s, QByteArray(9, 'x'));
    tree.file(u"a b%20c"_s, QByteArray(2, 'x'));
    Platform::FakeFileSystem fileSystem;
    const FolderSizeEntry::Scan scan = FolderSizeEntry::scan(fileSystem, tree.root(), false, 1);
    // Rows come largest first: the 日本 folder (9), the file made above (5), then a b%20c (2), 16
    // bytes in all.
    QCOMPARE(scan.size(), 3);
    const QList<FolderSizeEntry> rows = scan.entries();
    QCOMPARE(rows.at(0).name, u"日本"_s);
    QVERIFY(rows.at(0).isDirectory);
    QCOMPARE(rows.at(1).size, 5);
    // Encoding the row's id back must give exactly the bytes the file was made with.
    QCOMPARE(Platform::PathCodec::encode(rows.at(1).id), latin1);
    QCOMPARE(rows.at(2).id, tree.path(u"a b%20c"_s));
    for (const FolderSizeEntry &row : rows) {
        QCOMPARE(row.id, tree.root() + u'/' + row.name);
        QCOMPARE(row.url, Platform::PathCodec::fileUrl(row.id));
        QCOMPARE(Platform::PathCodec::pathOfUrl(row.url), row.id);
    }
    QCOMPARE(scan.total(), 16);
}

void TestFolderSize::aStoppedScanGivesNothing()
{
    TempTree tree;
    tree.file(u"a/b"_s, "b");
    tree.file(u"c"_s, "c");
    std::stop_source stop;
    // The stop is asked for before the scan starts, so the result must equal an empty Scan rather
    // than a partial one.
    stop.request_stop();
    Platform::FakeFileSystem fileSystem;
    QCOMPARE(FolderSizeEntry::scan(fileSystem, tree.root(), false, 1, stop.get_token()),
             FolderSizeEntry::Scan{});
}

void TestFolderSize::unreadableFolderGivesNothing()
{
    TempTree tree;
    tree.file(QStringLiteral("a.txt"), "a");
    Platform::FakeFileSystem fileSystem;
    // Opening the root folder fails with EACCES; a path that does not exist must give the same
    // empty result.
    fileSystem.failCall(Platform::FileSystemCall::OpenDirectory, tree.root(), EACCES);
    QCOMPARE(FolderSizeEntry::scan(fileSystem, tree.root(), false), FolderSizeEntry::Scan{});
    QCOMPARE(FolderSizeEntry::scan(fileSystem, tree.path(QStringLiteral("missing")), false),
             FolderSizeEntry::Scan{});
}

void TestFolderSize::mountTableNamesPseudoAndDistantFileSystems()
{
    // Lines in the /proc/self/mountinfo layout: the third field is the device as major:minor and
    // the field after " - " is the file system type. The last line has neither and must be skipped
    // without spoiling the rest.
    const QByteArray table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "23 22 0:5 / /proc rw - proc proc rw\n"
                             "24 22 0:6 / /dev rw - tmpfs tmpfs rw\n"
                             "25 22 0:40 / /home/me/share rw - nfs4 server:/export rw\n"
                             "26 22 8:17 / /mnt/stick rw - vfat /dev/sdb1 rw\n"
                             "27 22 8:33 / /media/me/Photos rw - exfat /dev/sdc1 rw\n"
                             "28 22 0:41 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                             "29 22 0:42 / /tmp rw - tmpfs tmpfs rw\n"
                             "30 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                             "malformed line\n";
    const Platform::MountDevices devices = Platform::parseMountTable(
        table, [](unsigned major, unsigned minor) { return major == 8 && minor == 17; });
    // Only proc and the tmpfs on /dev count as pseudo; the tmpfs on /tmp (0:42) is in neither set.
    QCOMPARE(devices.pseudo, (QSet<dev_t>{makedev(0, 5), makedev(0, 6)}));
    // Distant: the nfs4 share, the stick, the exfat volume under /media and the gvfs FUSE mount.
    QCOMPARE(devices.distant,
             (QSet<dev_t>{makedev(0, 40), makedev(8, 17), makedev(8, 33), makedev(0, 41)}));
}

VEL_TEST_MAIN_CORE(TestFolderSize)
#include "test_folder_size.moc"
