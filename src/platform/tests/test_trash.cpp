#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "platform/trash.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

using namespace Platform;

class TestTrash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void trashesAndPutsBackExactly();
    void putBackNeverReplaces();
    void trashesAndPutsBackANameThatIsNotUtf8();
    void trashesLongNamesUnderShortUniqueNames();
    void failuresGiveTheirOwnErrno_data();
    void failuresGiveTheirOwnErrno();
    void parsesTrashInfo_data();
    void parsesTrashInfo();
};

void TestTrash::trashesAndPutsBackExactly()
{
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    const QString item = tree.file(QStringLiteral("名前 with space%.txt"), "content");
    const TrashOutcome outcome = trash->moveToTrash(item);
    if (outcome.error != 0)
        QSKIP("the desktop Trash is not available here");
    QVERIFY(outcome.location.has_value());
    QVERIFY(!QFileInfo::exists(item));
    QVERIFY(QFileInfo(*outcome.location).absolutePath().endsWith(QStringLiteral("/Trash/files")));
    QCOMPARE(trash->originalPath(*outcome.location), std::optional(item));

    const QString infoFolder =
        QFileInfo(QFileInfo(*outcome.location).absolutePath()).absolutePath() +
        QStringLiteral("/info");
    const QString info = infoFolder + QLatin1Char('/') + QFileInfo(*outcome.location).fileName() +
                         QStringLiteral(".trashinfo");
    QVERIFY(QFileInfo::exists(info));
    QCOMPARE(trash->putBack(*outcome.location, item), 0);
    QCOMPARE(tree.read(QStringLiteral("名前 with space%.txt")), QByteArray("content"));
    QVERIFY(!QFileInfo::exists(info));
}

void TestTrash::putBackNeverReplaces()
{
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    const QString item = tree.file(QStringLiteral("a.txt"), "old");
    const TrashOutcome outcome = trash->moveToTrash(item);
    if (outcome.error != 0)
        QSKIP("the desktop Trash is not available here");
    tree.file(QStringLiteral("a.txt"), "new");
    QCOMPARE(trash->putBack(*outcome.location, item), EEXIST);
    QCOMPARE(tree.read(QStringLiteral("a.txt")), QByteArray("new"));
    QVERIFY(QFileInfo::exists(*outcome.location));
    QCOMPARE(trash->originalPath(*outcome.location), std::optional(item));
}

// The item trashed is the one named, not its look-alike with a real U+FFFD, and its
// record gives its own name back.
void TestTrash::trashesAndPutsBackANameThatIsNotUtf8()
{
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    const QString item = tree.root() + QLatin1Char('/') + PathCodec::decode("bad\xff.txt");
    tree.file(QStringLiteral("bad\uFFFD.txt"), "twin");
    Directory folder;
    QCOMPARE(fileSystem->openDirectory(tree.root(), folder), 0);
    QCOMPARE(fileSystem->makeDirectoryAt(folder, "bad\xff.txt", 0700), 0);

    const TrashOutcome outcome = trash->moveToTrash(item);
    if (outcome.error != 0)
        QSKIP("the desktop Trash is not available here");
    QVERIFY(outcome.location.has_value());
    QVERIFY(PathCodec::hasUndecodableBytes(*outcome.location));
    QCOMPARE(tree.read(QStringLiteral("bad\uFFFD.txt")), QByteArray("twin"));
    QCOMPARE(trash->originalPath(*outcome.location), std::optional(item));
    QCOMPARE(trash->putBack(*outcome.location, item), 0);
    EntryStatus status;
    QCOMPARE(fileSystem->status(item, Links::DontFollow, status), 0);
    QVERIFY(status.isDirectory());
}

// Names whose info record would pass the longest name a folder takes get a shortened,
// unique Trash entry; the record keeps the full path and putting back restores it.
void TestTrash::trashesLongNamesUnderShortUniqueNames()
{
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    // 246, 255 and 247 bytes, with characters of three bytes where the cut falls.
    const QString stem = QString(80, QChar(0x540D));
    const QStringList names{stem + QStringLiteral("ab.txt"),
                            stem + QStringLiteral("abcdefghijklmno"),
                            stem + QStringLiteral("abc.txt")};
    QList<TrashOutcome> outcomes;
    for (const QString &name : names) {
        tree.file(name, name.toUtf8());
        outcomes.append(trash->moveToTrash(tree.path(name)));
    }
    QCOMPARE(names[0].toUtf8().size(), 246);
    QCOMPARE(names[1].toUtf8().size(), 255);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const TrashOutcome &outcome = outcomes[i];
        QCOMPARE(outcome.error, 0);
        QVERIFY(outcome.location);
        QVERIFY(!QFileInfo::exists(tree.path(names[i])));
        const QString entry = QFileInfo(*outcome.location).fileName();
        QVERIFY(entry.toUtf8().size() + 10 <= 255);
        QVERIFY(entry.toUtf8().isValidUtf8());
        QCOMPARE(trash->originalPath(*outcome.location), std::optional(tree.path(names[i])));
    }
    // The first and the last shorten to the same name; the last gets a number.
    QVERIFY(outcomes[0].location != outcomes[2].location);
    QVERIFY(outcomes[0].location->endsWith(QStringLiteral(".txt")));
    QVERIFY(outcomes[2].location->endsWith(QStringLiteral(" 2.txt")));

    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(trash->putBack(*outcomes[i].location, tree.path(names[i])), 0);
    for (const QString &name : names)
        QCOMPARE(tree.read(name), name.toUtf8());
}

void TestTrash::failuresGiveTheirOwnErrno_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << QStringLiteral("gone.txt") << ENOENT;
    QTest::newRow("below a file") << QStringLiteral("file.txt/inner") << ENOTDIR;
    QTest::newRow("missing, long name") << QString(250, QLatin1Char('x')) << ENOENT;
}

void TestTrash::failuresGiveTheirOwnErrno()
{
    QFETCH(QString, relative);
    QFETCH(int, error);
    const auto fileSystem = makeLocalFileSystem();
    const auto trash = makeDesktopTrash(*fileSystem);
    TestSupport::TempTree tree;
    tree.file(QStringLiteral("file.txt"), "x");
    const TrashOutcome outcome = trash->moveToTrash(tree.path(relative));
    QCOMPARE(outcome.error, error);
    QVERIFY(!outcome.location);
}

void TestTrash::parsesTrashInfo_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected"); // empty: no path
    QTest::newRow("absolute, percent-encoded")
        << QByteArray("[Trash Info]\nPath=/home/u/a%20b%25.txt\nDeletionDate=2024-01-01T10:00:00\n")
        << QStringLiteral("/home/u/a b%.txt");
    QTest::newRow("relative to the volume top")
        << QByteArray("[Trash Info]\nPath=docs/x\n") << QStringLiteral("/media/disk/docs/x");
    QTest::newRow("UTF-8 bytes") << QByteArray("[Trash Info]\nPath=/t/%E5%90%8D\n")
                                 << QStringLiteral("/t/名");
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("[Trash Info]\nPath=/t/caf%E9\n") << PathCodec::decode("/t/caf\xe9");
    QTest::newRow("other group") << QByteArray("[Other]\nPath=/x\n") << QString();
    QTest::newRow("encoded NUL") << QByteArray("[Trash Info]\nPath=/x%00y\n") << QString();
}

void TestTrash::parsesTrashInfo()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    const std::optional<QString> path = parseTrashInfo(contents, QStringLiteral("/media/disk"));
    QCOMPARE(path.value_or(QString()), expected);
}

VEL_TEST_MAIN_CORE(TestTrash)
#include "test_trash.moc"
