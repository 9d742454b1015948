/*
 * Tests OutlineFlattener::flatten, which turns a list of top items, plus the children loaded for
 * open folders, into rows carrying their depth. Each data row gives the set of open paths and the
 * expected rows as depth:name; the loader answers from a fixed table, and the visiting set must be
 * empty again once flatten returns.
 */
#include "core/outline_flattener.h"

#include "testsupport/test_main.h"

#include <QHash>

using namespace Core;

namespace {

// The name is the last path section, so /r/a/x is named x; items are folders unless told
// otherwise.
FileItem entry(const QString &path, bool folder = true, bool package = false)
{
    FileItem::Fields f;
    f.path = path;
    f.fileName = f.name = path.section(QLatin1Char('/'), -1);
    f.isDirectory = folder;
    f.isPackage = package;
    return FileItem(f);
}

// Each row as depth:name, for example 1:x for /r/a/x under an open /r/a.
QStringList describe(const QList<OutlineFlattener::Row> &rows)
{
    QStringList out;
    for (const auto &row : rows)
        out << QStringLiteral("%1:%2").arg(row.depth).arg(row.item.name());
    return out;
}

} // namespace

class TestOutlineFlattener : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void flattens_data();
    void flattens();
};

void TestOutlineFlattener::flattens_data()
{
    QTest::addColumn<QStringList>("expanded");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing open") << QStringList{}
                                  << QStringList{QStringLiteral("0:a"), QStringLiteral("0:app"),
                                                 QStringLiteral("0:b")};
    QTest::newRow("open folder shows its children before the next sibling")
        << QStringList{QStringLiteral("/r/a")}
        << QStringList{QStringLiteral("0:a"), QStringLiteral("1:x"), QStringLiteral("1:self"),
                       QStringLiteral("0:app"), QStringLiteral("0:b")};
    // /r/a/self lists itself: open, it shows its own entry once more at depth 2, and that entry is
    // not expanded again, so the rows end.
    QTest::newRow("nested open folder and a folder returning itself")
        << QStringList{QStringLiteral("/r/a"), QStringLiteral("/r/a/self")}
        << QStringList{QStringLiteral("0:a"),    QStringLiteral("1:x"),   QStringLiteral("1:self"),
                       QStringLiteral("2:self"), QStringLiteral("0:app"), QStringLiteral("0:b")};
    // /r/app is a package, so its loaded Contents stays hidden; /r/b has no loaded children to
    // show.
    QTest::newRow("packages and folders without loaded children stay single rows")
        << QStringList{QStringLiteral("/r/app"), QStringLiteral("/r/b")}
        << QStringList{QStringLiteral("0:a"), QStringLiteral("0:app"), QStringLiteral("0:b")};
    // /r/a/x is open but its parent is not, so it is never reached.
    QTest::newRow("an open path elsewhere has no effect")
        << QStringList{QStringLiteral("/r/a/x")}
        << QStringList{QStringLiteral("0:a"), QStringLiteral("0:app"), QStringLiteral("0:b")};
}

void TestOutlineFlattener::flattens()
{
    QFETCH(QStringList, expanded);
    // Children keyed by path; only these three items have any.
    const QHash<QString, QList<FileItem>> loaded{
        {QStringLiteral("/r/a"),
         {entry(QStringLiteral("/r/a/x"), false), entry(QStringLiteral("/r/a/self"))}},
        {QStringLiteral("/r/a/self"), {entry(QStringLiteral("/r/a/self"))}},
        {QStringLiteral("/r/app"), {entry(QStringLiteral("/r/app/Contents"))}},
    };
    const QList<FileItem> top{entry(QStringLiteral("/r/a")),
                              entry(QStringLiteral("/r/app"), true, true),
                              entry(QStringLiteral("/r/b"))};
    QList<OutlineFlattener::Row> rows;
    QSet<QString> visiting;
    // Starts at depth 0; the loader is asked per item by its id.
    OutlineFlattener::flatten(top, 0, rows, QSet<QString>(expanded.cbegin(), expanded.cend()),
                              visiting,
                              [&](const FileItem &item) { return loaded.value(item.id()); });
    QTEST(describe(rows), "expected");
    // Every path entered on the way down was left again.
    QVERIFY(visiting.isEmpty());
}

VEL_TEST_MAIN_CORE(TestOutlineFlattener)
#include "test_outline_flattener.moc"
