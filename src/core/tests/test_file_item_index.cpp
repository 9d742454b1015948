/*
 * Checks FileItemIndex, which maps a path to the row of the record holding it, against a plain
 * linear scan of the same five records. rowOf answers one path or record with its first row or -1,
 * and rowsOf answers a set of paths with first rows only, while scanFor lists every matching row.
 * An index is built from a list and then queried with that same list; a default-built index
 * answers -1 for any path.
 */
#include "core/file_item_index.h"

#include "testsupport/test_main.h"

#include <QTest>

using Core::FileItem;
using Core::FileItemIndex;

namespace {

// Builds a record whose name and file name are both the last path section, so "/a/Two" gets "Two".
FileItem record(const QString &path)
{
    FileItem::Fields fields;
    fields.path = path;
    fields.fileName = fields.name = path.section(QLatin1Char('/'), -1);
    return FileItem(fields);
}

// Records of two folders, with a name in UTF-16 and one path held twice.
QList<FileItem> records()
{
    // Rows 0 to 4 in this order; "/a/one" sits at rows 0 and 4, which is what makes first-row and
    // every-row answers differ.
    return {record(QStringLiteral("/a/one")), record(QStringLiteral("/a/Two")),
            record(QStringLiteral("/b/three")), record(QStringLiteral("/a/日本.txt")),
            record(QStringLiteral("/a/one"))};
}

} // namespace

class TestFileItemIndex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsTheFirstRowOfAPath_data();
    void findsTheFirstRowOfAPath();
    void findsTheRowsOfManyPathsInOrder();
};

void TestFileItemIndex::findsTheFirstRowOfAPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qsizetype>("row");
    QTest::newRow("a name kept a byte a character") << QStringLiteral("/b/three") << qsizetype(2);
    QTest::newRow("a name kept in UTF-16") << QStringLiteral("/a/日本.txt") << qsizetype(3);
    QTest::newRow("a path held twice: its first row") << QStringLiteral("/a/one") << qsizetype(0);
    // Matching is case-sensitive: "/a/two" misses row 1's "/a/Two".
    QTest::newRow("another letter case") << QStringLiteral("/a/two") << qsizetype(-1);
    QTest::newRow("another folder of the same length") << QStringLiteral("/b/one") << qsizetype(-1);
    QTest::newRow("the folder alone") << QStringLiteral("/a") << qsizetype(-1);
    // A null path matches no row.
    QTest::newRow("nothing") << QString() << qsizetype(-1);
}

// The index and a scan of the records agree.
void TestFileItemIndex::findsTheFirstRowOfAPath()
{
    QFETCH(QString, path);
    QFETCH(qsizetype, row);
    const QList<FileItem> items = records();
    QCOMPARE(FileItemIndex(items).rowOf(items, path), row);
    // The record overload is checked only for non-empty paths.
    if (!path.isEmpty())
        QCOMPARE(FileItemIndex(items).rowOf(items, record(path)), row);
    QCOMPARE(FileItemIndex::scan(items, path), row);
    // An index built from nothing knows no path, even when it is asked with the full list.
    QCOMPARE(FileItemIndex().rowOf(items, path), -1);
}

void TestFileItemIndex::findsTheRowsOfManyPathsInOrder()
{
    const QList<FileItem> items = records();
    const QSet<QString> paths{QStringLiteral("/a/日本.txt"), QStringLiteral("/a/one"),
                              QStringLiteral("/gone")};
    // The set's order is not row order, and "/gone" matches nothing, so only the first rows 0 and
    // 3 come back.
    QCOMPARE(FileItemIndex(items).rowsOf(items, paths), (QList<qsizetype>{0, 3}));
    // A scan finds every row of a path held twice.
    QCOMPARE(FileItemIndex::scanFor(items, paths), (QList<qsizetype>{0, 3, 4}));
}

VEL_TEST_MAIN_CORE(TestFileItemIndex)
#include "test_file_item_index.moc"
