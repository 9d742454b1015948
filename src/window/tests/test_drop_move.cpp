/*
 * Tests the naming of dropped items and moves into a folder on a temporary tree: numbered names
 * for clashes, the count moveDroppedItems answers, and how many beeps the fake sound records. One
 * case is data-driven; the others build files, move them, and read contents back to show which
 * file ended where.
 */
#include "platform/fake_sound.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"
#include "window/drop_move.h"

#include <QTest>

class TestDropMove : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numberedNames_data();
    void numberedNames();
    void takenNamesGetTheNextFreeNumber();
    void itemsAlreadyThereStayWithoutABeep();
    void aFolderNeverMovesIntoItself();
};

void TestDropMove::numberedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QString>("expected");
    // Number 1 keeps the name; a higher number goes before the last extension only, a leading dot
    // does not count as one, and a folder's dot is never split.
    QTest::newRow("first keeps the name") << "report.pdf" << 1 << false << "report.pdf";
    QTest::newRow("number before the extension") << "report.pdf" << 2 << false << "report 2.pdf";
    QTest::newRow("last extension only") << "a.tar.gz" << 3 << false << "a.tar 3.gz";
    QTest::newRow("no extension") << "Makefile" << 2 << false << "Makefile 2";
    QTest::newRow("hidden file") << ".bashrc" << 2 << false << ".bashrc 2";
    QTest::newRow("folder with a dot") << "v1.2" << 2 << true << "v1.2 2";
}

void TestDropMove::numberedNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(bool, isFolder);
    QFETCH(QString, expected);
    QCOMPARE(Window::numberedName(name, number, isFolder), expected);
}

void TestDropMove::takenNamesGetTheNextFreeNumber()
{
    TestSupport::TempTree tree;
    Platform::FakeSound sound;
    // "report.pdf" and "report 2.pdf" are both taken, so the dropped report lands as "report
    // 3.pdf" while both old files keep their contents.
    tree.file(QStringLiteral("to/report.pdf"), "old");
    tree.file(QStringLiteral("to/report 2.pdf"), "older");
    const QString a = tree.file(QStringLiteral("a/report.pdf"), "new");
    const QString b = tree.file(QStringLiteral("b/notes.txt"), "notes");
    // Both dropped items count as moved, giving 2.
    QCOMPARE(Window::moveDroppedItems({a, b}, tree.path(QStringLiteral("to"))), 2);
    QCOMPARE(tree.read(QStringLiteral("to/report.pdf")), QByteArray("old"));
    QCOMPARE(tree.read(QStringLiteral("to/report 2.pdf")), QByteArray("older"));
    QCOMPARE(tree.read(QStringLiteral("to/report 3.pdf")), QByteArray("new"));
    QCOMPARE(tree.read(QStringLiteral("to/notes.txt")), QByteArray("notes"));
    QVERIFY(!tree.exists(QStringLiteral("a/report.pdf")));
    QCOMPARE(sound.count(), 0);
}

void TestDropMove::itemsAlreadyThereStayWithoutABeep()
{
    TestSupport::TempTree tree;
    Platform::FakeSound sound;
    const QString file = tree.file(QStringLiteral("to/a.txt"), "a");
    // Dropping a file onto the folder it already sits in moves nothing, answers 0, makes no
    // numbered copy and does not beep.
    QCOMPARE(Window::moveDroppedItems({file}, tree.path(QStringLiteral("to"))), 0);
    QCOMPARE(tree.read(QStringLiteral("to/a.txt")), QByteArray("a"));
    QVERIFY(!tree.exists(QStringLiteral("to/a 2.txt")));
    QCOMPARE(sound.count(), 0);
}

void TestDropMove::aFolderNeverMovesIntoItself()
{
    TestSupport::TempTree tree;
    Platform::FakeSound sound;
    const QString folder = tree.folder(QStringLiteral("top"));
    tree.folder(QStringLiteral("top/inner"));
    const QString other = tree.file(QStringLiteral("x.txt"), "x");
    // "top" cannot go into its own child "top/inner", so only x.txt moves, the count is 1, and the
    // refused folder gives one beep.
    QCOMPARE(Window::moveDroppedItems({folder, other}, tree.path(QStringLiteral("top/inner"))), 1);
    QVERIFY(tree.exists(QStringLiteral("top/inner")));
    QVERIFY(tree.exists(QStringLiteral("top/inner/x.txt")));
    QCOMPARE(sound.count(), 1);
}

VEL_TEST_MAIN_CORE(TestDropMove)
#include "test_drop_move.moc"
