/*
 * Checks the path helpers in UrlPath (parent folder, whether one path lies inside a folder, the
 * chain of folders down to a path) and how FileSelectionStore signals changes. The three path
 * tests are data-driven: each _data method fills a table of rows, and the matching test method
 * takes one row at a time with QFETCH and checks the result with QCOMPARE or QTEST. The selection
 * test counts urlsChanged emissions, so it shows which calls count as a change.
 */
#include "core/selection_store.h"
#include "core/url_path.h"

#include "testsupport/test_main.h"

using namespace Core;

class TestUrlPath : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parentFolder_data();
    void parentFolder();
    void isDescendant_data();
    void isDescendant();
    void ancestors_data();
    void ancestors();
    void selectionAnnouncesRealChangesOnly();
};

void TestUrlPath::parentFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent"); // empty: none
    QTest::newRow("root has none") << QStringLiteral("/") << QString();
    QTest::newRow("directly under root") << QStringLiteral("/Users") << QStringLiteral("/");
    QTest::newRow("trailing slash") << QStringLiteral("/a/b/") << QStringLiteral("/a");
    // The ".." step is resolved before the parent is taken: "/a/b/../c" stands for "/a/c", whose
    // parent is "/a".
    QTest::newRow("dot dot") << QStringLiteral("/a/b/../c") << QStringLiteral("/a");
}

void TestUrlPath::parentFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);
    // value_or(QString()) turns "no parent" into an empty string, so the root row compares against
    // the empty parent column.
    QCOMPARE(UrlPath::parentFolder(path).value_or(QString()), parent);
}

void TestUrlPath::isDescendant_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("inside");
    QTest::newRow("below") << QStringLiteral("/a/b/c") << QStringLiteral("/a/b") << true;
    QTest::newRow("itself") << QStringLiteral("/a/b/") << QStringLiteral("/a/b") << true;
    // A plain prefix test would wrongly accept this row, because "/a/bc" starts with "/a/b"; the
    // folder only counts at a path-component boundary.
    QTest::newRow("sibling with longer name")
        << QStringLiteral("/a/bc") << QStringLiteral("/a/b") << false;
    QTest::newRow("everything is below root")
        << QStringLiteral("/x") << QStringLiteral("/") << true;
    QTest::newRow("above") << QStringLiteral("/a") << QStringLiteral("/a/b") << false;
}

void TestUrlPath::isDescendant()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QTEST(UrlPath::isDescendant(path, folder), "inside");
}

void TestUrlPath::ancestors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QStringList>("chain");
    QTest::newRow("two below root")
        << QStringLiteral("/r/a/b") << QStringLiteral("/r")
        << QStringList{QStringLiteral("/r"), QStringLiteral("/r/a"), QStringLiteral("/r/a/b")};
    // When the path is not under the given root, the chain starts at "/" and not at the root.
    QTest::newRow("outside root starts at slash")
        << QStringLiteral("/x/y") << QStringLiteral("/r")
        << QStringList{QStringLiteral("/"), QStringLiteral("/x"), QStringLiteral("/x/y")};
    QTest::newRow("root itself") << QStringLiteral("/") << QStringLiteral("/r")
                                 << QStringList{QStringLiteral("/")};
}

void TestUrlPath::ancestors()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QTEST(UrlPath::ancestors(path, root), "chain");
}

void TestUrlPath::selectionAnnouncesRealChangesOnly()
{
    FileSelectionStore store;
    int changes = 0;
    QObject::connect(&store, &FileSelectionStore::urlsChanged, [&] { ++changes; });
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/a")),
                           QUrl::fromLocalFile(QStringLiteral("/b"))};
    store.setUrls(urls);
    // Setting the same list a second time emits nothing, so the count stays at 1.
    store.setUrls(urls);
    QCOMPARE(changes, 1);
    // The same URLs in a new order count as a change.
    store.setUrls({urls[1], urls[0]});
    QCOMPARE(changes, 2);
    QCOMPARE(store.urls().first(), urls[1]);
    // Paths read back as the same URLs; the same paths again change nothing.
    store.setPaths({QStringLiteral("/a"), QStringLiteral("/b")});
    store.setPaths({QStringLiteral("/a"), QStringLiteral("/b")});
    QCOMPARE(changes, 3);
    QCOMPARE(store.urls(), urls);
    // URLs equal to what the paths produced emit nothing, so paths and URLs compare as equal.
    store.setUrls(urls);
    QCOMPARE(changes, 3);
}

VEL_TEST_MAIN_CORE(TestUrlPath)
#include "test_url_path.moc"
