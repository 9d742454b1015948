/*
 * Tests the owner-only file helpers, whose results test false on failure and carry an errno code
 * in error(). ensurePrivateFolder makes each missing folder of a path with mode 0700 whatever the
 * umask. PrivateRecordFile opens or creates a file at mode 0600 for positional reads and writes,
 * and refuses links and folders. HeldRecordFile creates a locked file that a second create
 * refuses, and takeOver can claim it only once its holder lets go.
 */
#include "platform/private_file.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace Platform;

class TestPrivateFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void foldersAreMadePrivateWhateverTheUmask();
    void recordFileIsOwnerOnlyFromTheStart();
    void recordFileRefusesLinksAndFolders();
    void recordFileReadsAndWritesInPlace();
    void heldRecordIsTakenOverOnlyOnceLetGo();
};

// Under umask 000 a folder made the ordinary way is open to everybody; every folder
// made on the way is the user's alone, and a parent that existed keeps its mode.
void TestPrivateFile::foldersAreMadePrivateWhateverTheUmask()
{
    TestSupport::TempTree tree;
    const QString shared = tree.folder(QStringLiteral("shared"));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
    // With umask 0 the mode asked for at creation is the final one, so the 0700 checked below
    // comes from the function itself; the old mask goes back right after.
    const mode_t old = ::umask(0);
    const auto made = ensurePrivateFolder(tree.path(QStringLiteral("shared/cache/Velmora/deep/")));
    ::umask(old);
    QVERIFY(made);
    QCOMPARE(TestSupport::modeOf(shared), 0755);
    for (const char *folder : {"shared/cache", "shared/cache/Velmora", "shared/cache/Velmora/deep"})
        QCOMPARE(TestSupport::modeOf(tree.path(QString::fromLatin1(folder))), 0700);

    const QString file = tree.file(QStringLiteral("shared/file"));
    const auto blocked = ensurePrivateFolder(file + QStringLiteral("/below"));
    QVERIFY(!blocked);
    QCOMPARE(blocked.error().code, ENOTDIR);
}

void TestPrivateFile::recordFileIsOwnerOnlyFromTheStart()
{
    TestSupport::TempTree tree;
    const mode_t old = ::umask(0);
    const auto fresh = PrivateRecordFile::open(tree.path(QStringLiteral("fresh")));
    ::umask(old);
    QVERIFY(fresh);
    QCOMPARE(TestSupport::modeOf(tree.path(QStringLiteral("fresh"))), 0600);

    const QString loose = tree.file(QStringLiteral("loose"), "kept");
    QVERIFY(::chmod(QFile::encodeName(loose).constData(), 0644) == 0);
    // An existing file with a looser mode is narrowed to 0600, and its four bytes of content
    // survive.
    const auto tightened = PrivateRecordFile::open(loose);
    QVERIFY(tightened);
    QCOMPARE(TestSupport::modeOf(loose), 0600);
    QCOMPARE(tightened->size(), 4);
}

void TestPrivateFile::recordFileRefusesLinksAndFolders()
{
    TestSupport::TempTree tree;
    tree.file(QStringLiteral("target"));
    const QString link = tree.symlink(QStringLiteral("link"), tree.path(QStringLiteral("target")));
    const QString folder = tree.folder(QStringLiteral("folder"));
    QVERIFY(!PrivateRecordFile::open(link));
    QVERIFY(!PrivateRecordFile::open(folder));
    // The target is still empty, so nothing was written through the link.
    QCOMPARE(tree.read(QStringLiteral("target")), QByteArray());
}

void TestPrivateFile::recordFileReadsAndWritesInPlace()
{
    TestSupport::TempTree tree;
    const QString path = tree.path(QStringLiteral("records"));
    auto file = PrivateRecordFile::open(path);
    QVERIFY(file);
    // Writing at offset 4 into an empty file extends it to 8 bytes, leaving a gap before the data.
    QVERIFY(file->writeAt(4, "abcd", 4));
    QCOMPARE(file->size(), 8);
    char read[4] = {};
    QVERIFY(file->readAt(4, read, 4));
    QCOMPARE(QByteArray(read, 4), QByteArray("abcd"));
    // Reading past the end fails rather than giving short data.
    QVERIFY(!file->readAt(6, read, 4));
    QVERIFY(file->resize(2));
    QCOMPARE(file->size(), 2);
    // Dropping the handle closes the file before it is read back; the two bytes left after the
    // resize lie in the gap before offset 4, hence zeros.
    file.reset();
    QCOMPARE(tree.read(QStringLiteral("records")), QByteArray(2, '\0'));
}

// The writer's lock holds against every other handle, this process's too; a record its
// writer removed is gone, one it let go of (as a killed process does) can be taken over.
void TestPrivateFile::heldRecordIsTakenOverOnlyOnceLetGo()
{
    TestSupport::TempTree tree;
    const QString folder = tree.root();
    auto made = HeldRecordFile::create(folder, QStringLiteral("a"));
    QVERIFY(made);
    std::unique_ptr<HeldRecordFile> written = std::move(*made);
    QCOMPARE(TestSupport::modeOf(tree.path(QStringLiteral("a"))), 0600);
    // While the name is held, a second create fails with EEXIST, and takeOver fails too, even from
    // this same process.
    const auto taken = HeldRecordFile::create(folder, QStringLiteral("a"));
    QVERIFY(!taken);
    QCOMPARE(taken.error().code, EEXIST);
    QVERIFY(!HeldRecordFile::takeOver(folder, QStringLiteral("a")));

    // Letting go, as a killed process does, frees the lock, so exactly one takeOver succeeds; once
    // that owner removes the file and lets go, there is nothing left to take.
    written.reset();
    auto takenOver = HeldRecordFile::takeOver(folder, QStringLiteral("a"));
    QVERIFY(takenOver);
    QVERIFY(!HeldRecordFile::takeOver(folder, QStringLiteral("a")));
    QVERIFY(takenOver->remove());
    takenOver.reset();
    QVERIFY(!HeldRecordFile::takeOver(folder, QStringLiteral("a")));

    made = HeldRecordFile::create(folder, QStringLiteral("b"));
    QVERIFY(made);
    written = std::move(*made);
    // A record its writer removed cannot be taken over, and the folder ends up empty, hidden
    // entries included.
    QVERIFY(written->remove());
    QVERIFY(!HeldRecordFile::takeOver(folder, QStringLiteral("b")));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

VEL_TEST_MAIN_CORE(TestPrivateFile)
#include "test_private_file.moc"
