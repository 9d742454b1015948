// Destination folders: the walk below the chosen root, the words of folder names, and
// the choice of the folder whose words the document names.

#include "tools/destination_candidates.h"
#include "tools/destination_mounts.h"

#include "platform/fake_file_system.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QTest>

#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;
using Tools::DestinationMounts;
using Tools::FolderCandidate;

namespace {

// Lists the relative paths of the candidates in the order they came, so that walks and choices can
// be compared as plain string lists.
QStringList pathsOf(const QList<FolderCandidate> &candidates)
{
    QStringList paths;
    for (const FolderCandidate &candidate : candidates)
        paths.append(candidate.relativePath);
    return paths;
}

// Splits the path on '/' so that pathTerms gets one entry per component, as the rows below expect,
// e.g. "取引先/A社" gives the terms of "取引先" and of "A社".
FolderCandidate candidate(const QString &relativePath)
{
    return {relativePath, FolderCandidate::pathTerms(relativePath.split(u'/'))};
}

// Major and minor numbers match the "0:91", "8:17" and "0:22" fields of the mount lines below, so
// the fake file system can place folders on those mounts.
const dev_t nfsDevice = makedev(0, 91);
const dev_t stickDevice = makedev(8, 17);
const dev_t procDevice = makedev(0, 22);

// One line per kind of mount: the system disk, proc, an NFS share, a USB stick.
const QByteArray mountInfo = "26 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                             "22 26 0:22 / /proc rw,nosuid shared:5 - proc proc rw\n"
                             "90 26 0:91 / /srv/share rw shared:40 - nfs4 host:/share rw\n"
                             "95 26 8:17 / /mnt/stick rw shared:41 - vfat /dev/sdb1 rw\n"
                             "garbage line\n";

// Only the stick's device is reported as removable; the garbage line must add no device, which
// mountTable checks.
DestinationMounts testMounts()
{
    return DestinationMounts::fromMountInfo(mountInfo,
                                            [](dev_t device) { return device == stickDevice; });
}

} // namespace

class TestDestinationCandidates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives one folder name component and the terms left after leading numbers, dates,
    // generic words and leftovers of a single character are dropped, e.g. "3_A" keeps only "A" and
    // so gives nothing.
    void termsOfComponents_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("numbered") << u"01_請求書"_s << QStringList{u"請求書"_s};
        QTest::newRow("dated") << u"2024-05 Receipts"_s << QStringList{u"Receipts"_s};
        QTest::newRow("inner separators stay") << u"Project.A"_s << QStringList{u"Project.A"_s};
        QTest::newRow("digits only") << u"2024"_s << QStringList{};
        QTest::newRow("generic word") << u"資料"_s << QStringList{};
        QTest::newRow("generic in any case") << u"Tmp"_s << QStringList{};
        QTest::newRow("CJK numeral dropped") << u"三井住友"_s << QStringList{u"井住友"_s};
        QTest::newRow("full-width and circled numbers")
            << u"２０①_経費"_s << QStringList{u"経費"_s};
        QTest::newRow("ideographic space trimmed")
            << u"1\u3000経理\u3000"_s << QStringList{u"経理"_s};
        QTest::newRow("one character left") << u"3_A"_s << QStringList{};
    }
    void termsOfComponents()
    {
        QFETCH(QString, component);
        QFETCH(QStringList, terms);
        QCOMPARE(FolderCandidate::pathTerms({component}), terms);
    }

    // The chosen path is a null string where best returns nothing and the file stays where it is.
    void scoreAndChoice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosen"); // null: stays
        // "A社" alone scores below the minimum of 4 passed to best, so nothing is chosen.
        QTest::newRow("partner alone is below the minimum")
            << u"A社 様"_s << u"20240101_請求書.pdf"_s << QString();
        // The parent's word "取引先" in the text adds to the partner's word, and together they reach
        // the minimum.
        QTest::newRow("partner and parent word in the text")
            << u"取引先 A社"_s << u"20240101_請求書.pdf"_s << u"取引先/A社"_s;
        // The text is empty, so the title alone lifts the partner folder over the minimum by
        // counting its word twice.
        QTest::newRow("partner in the title counts twice")
            << u""_s << u"20240101_A社請求.pdf"_s << u"取引先/A社"_s;
        QTest::newRow("case ignored") << u"your invoice"_s << u"x"_s << u"Invoice"_s;
        // The text spells the katakana with a separate voicing mark, and the folder uses the
        // composed letter; they must still match.
        QTest::newRow("decomposed text matches")
            << u"\u30AB\u3099\u30A4\u30C9\u30D6\u30C3\u30AF note"_s << u"x"_s
            << u"\u30AC\u30A4\u30C9\u30D6\u30C3\u30AF"_s;
        QTest::newRow("nothing matches") << u"hello"_s << u"x"_s << QString();
    }
    void scoreAndChoice()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, chosen);
        const QList<FolderCandidate> candidates = {
            candidate(u"取引先"_s), candidate(u"取引先/A社"_s), candidate(u"取引先/B社"_s),
            candidate(u"Invoice"_s), candidate(u"\u30AC\u30A4\u30C9\u30D6\u30C3\u30AF"_s)};
        // 4 is the least score a folder needs to be chosen.
        const auto best = FolderCandidate::best(candidates, text, name, 4);
        QCOMPARE(best ? best->relativePath : QString(), chosen);
    }

    // Scores for a list of terms: the text and the file name are each searched, and the name's hit
    // doubles the weight.
    void weights()
    {
        // Eight characters at depth 0 weigh 6, twice when the title holds them.
        QCOMPARE(FolderCandidate::score({u"Receipts"_s}, u""_s, u"x_Receipts.pdf"_s), 12);
        QCOMPARE(FolderCandidate::score({u"Receipts"_s}, u"receipts"_s, u"x"_s), 6);
        // Only the deeper term "A社" is in the text, giving 3.
        QCOMPARE(FolderCandidate::score({u"取引先"_s, u"A社"_s}, u"A社"_s, u""_s), 3);
        // With no terms nothing can match, so any text scores 0.
        QCOMPARE(FolderCandidate::score({}, u"anything"_s, u"x"_s), 0);
    }

    // Equal scores go to the deeper folder, then to the one listed first.
    void tieBreaks()
    {
        // "2024" and "2023" are digits only and give no terms, so all three folders carry just
        // "経理" and tie; depth then picks the two deeper ones, and listing order picks "経理/2024".
        const QList<FolderCandidate> candidates = {candidate(u"経理"_s), candidate(u"経理/2024"_s),
                                                   candidate(u"経理/2023"_s)};
        QCOMPARE(FolderCandidate::best(candidates, u"経理の書類"_s, u"x"_s, 2)->relativePath,
                 u"経理/2024"_s);
        // An empty candidate list gives nothing, whatever the text.
        QCOMPARE(FolderCandidate::best({}, u"経理"_s, u"x"_s, 4), std::nullopt);
    }

    // With a depth of 3, "深すぎ" at the fourth level is left out, as are the hidden ".git", the file
    // "notes.txt" and the link.
    void walkBelowTheRoot()
    {
        TestSupport::TempTree tree;
        tree.folder(u"取引先/A社/2024/深すぎ"_s);
        tree.folder(u"取引先/B社"_s);
        tree.folder(u".git/objects"_s);
        tree.folder(u"2024"_s);
        tree.file(u"notes.txt"_s);
        tree.symlink(u"link"_s, tree.path(u"取引先"_s));
        auto fileSystem = Platform::makeLocalFileSystem();
        // A default-built mount table is passed, so no device is skipped here.
        const QList<FolderCandidate> found =
            FolderCandidate::collect(tree.root(), 3, *fileSystem, DestinationMounts());
        QStringList paths = pathsOf(found);
        // Each folder comes before those inside it.
        QVERIFY(paths.indexOf(u"取引先"_s) < paths.indexOf(u"取引先/A社"_s));
        QVERIFY(paths.indexOf(u"取引先/A社"_s) < paths.indexOf(u"取引先/A社/2024"_s));
        // Past parent-before-child the walk's order is not checked, so the paths are sorted before
        // comparing.
        paths.sort();
        QCOMPARE(paths, (QStringList{u"2024"_s, u"取引先"_s, u"取引先/A社"_s, u"取引先/A社/2024"_s,
                                     u"取引先/B社"_s}));
        const auto deep = std::find_if(found.cbegin(), found.cend(), [](const auto &c) {
            return c.relativePath == u"取引先/A社/2024"_s;
        });
        // The last component "2024" gives no term, so the deep folder keeps only its parents'
        // words.
        QCOMPARE(deep->terms, (QStringList{u"取引先"_s, u"A社"_s}));
        // A root that does not exist gives an empty list rather than an error.
        QVERIFY(
            FolderCandidate::collect(tree.path(u"missing"_s), 3, *fileSystem, DestinationMounts())
                .isEmpty());
    }

    // The walk stays out of pseudo file systems, network shares and removable media,
    // unless the root itself lies on that share or medium.
    void walkSkipsMounts()
    {
        // The fake file system puts "proc", "share" and "stick" on the devices of the mount table;
        // the other folders stay on the disk's device.
        TestSupport::TempTree tree;
        tree.folder(u"proc/self"_s);
        tree.folder(u"share/経理"_s);
        tree.folder(u"stick/写真"_s);
        tree.folder(u"home/user"_s);
        Platform::FakeFileSystem fileSystem;
        fileSystem.setDevice(tree.path(u"proc"_s), procDevice);
        fileSystem.setDevice(tree.path(u"share"_s), nfsDevice);
        fileSystem.setDevice(tree.path(u"share/経理"_s), nfsDevice);
        fileSystem.setDevice(tree.path(u"stick"_s), stickDevice);
        QStringList paths =
            pathsOf(FolderCandidate::collect(tree.root(), 3, fileSystem, testMounts()));
        paths.sort();
        QCOMPARE(paths, (QStringList{u"home"_s, u"home/user"_s}));
        // Walking from inside the share, the NFS device is no longer skipped, so "経理" on the same
        // device is listed.
        QCOMPARE(
            pathsOf(FolderCandidate::collect(tree.path(u"share"_s), 3, fileSystem, testMounts())),
            QStringList{u"経理"_s});
    }

    // The set of skipped devices depends on the root's device: an NFS root stops skipping NFS,
    // while a proc root still skips proc.
    void mountTable()
    {
        const DestinationMounts mounts = testMounts();
        QCOMPARE(mounts.skippedDevices(makedev(8, 1)),
                 (QSet<dev_t>{procDevice, nfsDevice, stickDevice}));
        QCOMPARE(mounts.skippedDevices(nfsDevice), (QSet<dev_t>{procDevice, stickDevice}));
        QCOMPARE(mounts.skippedDevices(procDevice),
                 (QSet<dev_t>{procDevice, nfsDevice, stickDevice}));
        // The predicate is empty, yet the card mounted under /media is still skipped.
        const auto media = DestinationMounts::fromMountInfo(
            "40 26 8:33 / /media/u/CARD rw - exfat /dev/sdc1 rw\n", {});
        QCOMPARE(media.skippedDevices(makedev(8, 1)), QSet<dev_t>{makedev(8, 33)});
    }
};

VEL_TEST_MAIN_CORE(TestDestinationCandidates)
#include "test_destination_candidates.moc"
