/*
 * Checks Core::movedPath, which takes a path and an ordered list of moves and returns where the
 * path ends up, or no value when no move touches it. The data function builds one row per case,
 * and the test function compares each result.
 */
#include "core/item_moves.h"

#include "testsupport/test_main.h"

using Core::ItemMoves;

class TestItemMoves : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pathsFollowMovesOfThemselvesAndTheirFolders_data();
    void pathsFollowMovesOfThemselvesAndTheirFolders();
};

void TestItemMoves::pathsFollowMovesOfThemselvesAndTheirFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ItemMoves>("moves");
    QTest::addColumn<QString>("expected"); // empty: not moved
    // This single move from /p/b to /p/c is shared by the rows that check how one rename reaches
    // the item itself, paths inside it and nearby paths.
    const ItemMoves renameB{{QStringLiteral("/p/b"), QStringLiteral("/p/c")}};
    QTest::newRow("the item itself") << QStringLiteral("/p/b") << renameB << QStringLiteral("/p/c");
    QTest::newRow("inside it") << QStringLiteral("/p/b/x/y") << renameB
                               << QStringLiteral("/p/c/x/y");
    // Doubled and trailing slashes are normalized before matching, so /p//b/x/ is treated as
    // /p/b/x and becomes /p/c/x.
    QTest::newRow("written loosely")
        << QStringLiteral("/p//b/x/") << renameB << QStringLiteral("/p/c/x");
    // Matching is by whole path components: /p/bc starts with the text /p/b but is not inside it,
    // so it is not moved.
    QTest::newRow("a name that only begins alike")
        << QStringLiteral("/p/bc") << renameB << QString();
    QTest::newRow("its parent") << QStringLiteral("/p") << renameB << QString();
    // Moves apply one after another: /p/b/x first becomes /q/b/x, and the second move then carries
    // that into /r/b/x.
    QTest::newRow("moves in their order")
        << QStringLiteral("/p/b/x")
        << ItemMoves{{QStringLiteral("/p/b"), QStringLiteral("/q/b")},
                     {QStringLiteral("/q"), QStringLiteral("/r")}}
        << QStringLiteral("/r/b/x");
    // A move whose source is the root applies to nothing beneath it.
    QTest::newRow("the root never moves")
        << QStringLiteral("/p") << ItemMoves{{QStringLiteral("/"), QStringLiteral("/x")}}
        << QString();
}

void TestItemMoves::pathsFollowMovesOfThemselvesAndTheirFolders()
{
    QFETCH(QString, path);
    QFETCH(ItemMoves, moves);
    QFETCH(QString, expected);
    // An empty expected string becomes std::nullopt, so rows with no move expect no value rather
    // than an empty path.
    QCOMPARE(Core::movedPath(path, moves),
             expected.isEmpty() ? std::nullopt : std::optional(expected));
}

VEL_TEST_MAIN(TestItemMoves)
#include "test_item_moves.moc"
