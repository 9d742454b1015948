/*
 * Checks the outline model that presents the directory store to item views as a tree of categories
 * and folders, together with the expansion memory and the tab helpers used with it. Most tests
 * wrap a SidebarFixture's store in an OutlineModel and attach QAbstractItemModelTester, which
 * checks index and parent consistency on every model signal. Other tests write a store file by
 * hand, replay expand and collapse events into an OutlineExpansion kept in the fixture's defaults,
 * or open folders into the fixture's tabs.
 */
#include "sidebar/outline_model.h"
#include "sidebar/outline_state.h"

#include "core/uuid_text.h"
#include "sidebar_fixture.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QAbstractItemModelTester>
#include <QMimeData>

using Sidebar::OutlineExpansion;
using Sidebar::OutlineModel;
using Sidebar::SidebarNode;

class TestOutlineModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowsFollowTheTree();
    void repeatedIdsGiveAFiniteOutline();
    void indexesOutOfRangeAreInvalid_data();
    void indexesOutOfRangeAreInvalid();
    void modelIsToldAroundEveryStoreChange();
    void categoriesAreRenamedInPlaceButNeverSelected();
    void expansionIsRememberedAndRestoredTopDown_data();
    void expansionIsRememberedAndRestoredTopDown();
    void pickingAFolderMovesTheActiveTab_data();
    void pickingAFolderMovesTheActiveTab();
};

void TestOutlineModel::rowsFollowTheTree()
{
    SidebarFixture f;
    OutlineModel model(*f.store);
    // The tester runs Qt's model consistency checks on each change and reports through QTest, so a
    // bad index or parent fails this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The top-level rows are the fixture's two categories, A and B.
    QCOMPARE(model.rowCount(), 2);
    const QModelIndex a = model.index(0, 0);
    // The bool in a SidebarNode separates categories (true) from folders (false).
    QCOMPARE(model.node(a), std::optional(SidebarNode{f.category(0), true}));
    QCOMPARE(a.data().toString(), QStringLiteral("A"));
    QCOMPARE(model.rowCount(a), 2);
    const QModelIndex one = model.index(0, 0, a);
    const QModelIndex x = model.index(0, 0, one);
    const QModelIndex deep = model.index(0, 0, x);
    QCOMPARE(deep.data().toString(), QStringLiteral("deep"));
    // The tooltip carries the folder's full path. repeatedIdsGiveAFiniteOutline uses this to
    // identify rows.
    QCOMPARE(deep.data(Qt::ToolTipRole).toString(), f.path("one/x/deep"));
    QCOMPARE(deep.parent(), x);
    QCOMPARE(x.parent(), one);
    QCOMPARE(one.parent(), a);
    QCOMPARE(model.indexOf({f.id("one/x/deep"), false}), deep);
    // indexOf maps a node back to its index. The parent of three is row 1, category B.
    QCOMPARE(model.indexOf({f.id("three"), false}).parent(), model.index(1, 0));

    // A folder that left the disk stays, drawn dimmed.
    QVERIFY(deep.data(OutlineModel::PathExistsRole).toBool());
    // The model is built without a presence object, so the role follows the disk as soon as the
    // folder is removed.
    QVERIFY(QDir(f.path("one/x/deep")).removeRecursively());
    QVERIFY(!deep.data(OutlineModel::PathExistsRole).toBool());

    // Rows are dragged as their id, under their own type.
    std::unique_ptr<QMimeData> data(model.mimeData({x}));
    QCOMPARE(QString::fromUtf8(data->data(OutlineModel::rowMimeType)),
             Core::uuidText(f.id("one/x")));
}

// A folder that repeats the id of its own parent used to be its own child, without end.
void TestOutlineModel::repeatedIdsGiveAFiniteOutline()
{
    TestSupport::TempTree tree;
    const std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    // One id is used four times in this file: on a folder, on its child, on its grandchild, and on
    // a sibling.
    tree.file(QStringLiteral("base/directories.json"), R"([
        {"id":"6F9619FF-8B86-D011-B42D-00CF4FC964C1","name":"A","directories":[
            {"id":"6F9619FF-8B86-D011-B42D-00CF4FC96401","path":"/a","children":[
                {"id":"6F9619FF-8B86-D011-B42D-00CF4FC96401","path":"/a/self","children":[
                    {"id":"6F9619FF-8B86-D011-B42D-00CF4FC96401","path":"/a/self/self"}]}]},
            {"id":"6F9619FF-8B86-D011-B42D-00CF4FC96401","path":"/b"}]}])");
    Sidebar::DirectoryStore store(*fileSystem, tree.path(QStringLiteral("base")));
    OutlineModel model(store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList shown;
    // The depth cap of 8 makes a cyclic outline fail instead of recursing forever. A failing
    // QVERIFY returns only from the current call of the lambda.
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        QVERIFY(depth < 8);
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            // Each child must report the parent it was asked under. This breaks if rows that share
            // an id are confused with one another.
            QCOMPARE(index.parent(), parent);
            shown << index.data(Qt::ToolTipRole).toString();
            walk(index, depth + 1);
        }
    };
    // The walk starts under category A. All four entries show once each, in tree order, even
    // though they share an id.
    walk(model.index(0, 0), 0);
    QCOMPARE(shown, (QStringList{QStringLiteral("/a"), QStringLiteral("/a/self"),
                                 QStringLiteral("/a/self/self"), QStringLiteral("/b")}));
}

void TestOutlineModel::indexesOutOfRangeAreInvalid_data()
{
    QTest::addColumn<QString>("parent"); // empty: the top level
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Each row is one past the last valid position: two categories, two folders in A, two children
    // under one (x and y), and none under two.
    QTest::newRow("past the categories") << QString() << 2 << 0;
    QTest::newRow("negative row") << QString() << -1 << 0;
    QTest::newRow("second column") << QString() << 0 << 1;
    QTest::newRow("past a category's folders") << QStringLiteral("A") << 2 << 0;
    QTest::newRow("past a folder's children") << QStringLiteral("one") << 2 << 0;
    QTest::newRow("below a folder without children") << QStringLiteral("two") << 0 << 0;
}

void TestOutlineModel::indexesOutOfRangeAreInvalid()
{
    QFETCH(QString, parent);
    QFETCH(int, row);
    QFETCH(int, column);
    SidebarFixture f;
    OutlineModel model(*f.store);
    // owner stays a default QModelIndex, which stands for the top level.
    QModelIndex owner;
    if (parent == QLatin1String("A"))
        owner = model.index(0, 0);
    else if (!parent.isEmpty())
        owner = model.indexOf({f.id(qPrintable(parent)), false});
    QVERIFY(!model.index(row, column, owner).isValid());
}

// The view asks for rows while the store changes; the model must have let go of the old
// rows before the tree changes, not after some later turn of the event loop.
void TestOutlineModel::modelIsToldAroundEveryStoreChange()
{
    SidebarFixture f;
    OutlineModel model(*f.store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList events;
    // The counts show that modelAboutToBeReset fires while A still holds two folders, and
    // modelReset fires after the deletion, with one.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [&] {
        events << QStringLiteral("about %1").arg(f.store->categories().at(0).directories.size());
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [&] {
        events << QStringLiteral("reset %1").arg(f.store->categories().at(0).directories.size());
        // Inside the reset handler, the model already reports the new row count.
        QCOMPARE(model.rowCount(model.index(0, 0)), 1);
    });
    f.store->deleteDirectory(f.id("two"));
    QCOMPARE(events, (QStringList{QStringLiteral("about 2"), QStringLiteral("reset 1")}));
}

void TestOutlineModel::categoriesAreRenamedInPlaceButNeverSelected()
{
    SidebarFixture f;
    OutlineModel model(*f.store);
    const QModelIndex a = model.index(0, 0);
    // Categories can be renamed but not selected. Folders are the other way round.
    QVERIFY(!(model.flags(a) & Qt::ItemIsSelectable));
    QVERIFY(model.flags(a) & Qt::ItemIsEditable);
    QVERIFY(model.flags(model.index(0, 0, a)) & Qt::ItemIsSelectable);
    QVERIFY(!(model.flags(model.index(0, 0, a)) & Qt::ItemIsEditable));
    // setData trims the new name, so " Work " is stored as "Work".
    QVERIFY(model.setData(a, QStringLiteral(" Work "), Qt::EditRole));
    QCOMPARE(f.store->categories().at(0).name, QStringLiteral("Work"));
    // A name that trims to nothing is not taken, so the earlier name stays.
    model.setData(model.index(0, 0), QStringLiteral("\n"), Qt::EditRole);
    QCOMPARE(f.store->categories().at(0).name, QStringLiteral("Work"));
}

void TestOutlineModel::expansionIsRememberedAndRestoredTopDown_data()
{
    QTest::addColumn<QStringList>("events"); // "+name" expands, "-name" collapses
    QTest::addColumn<QStringList>("expanded");
    // With no events, both categories are open and every folder is closed.
    QTest::newRow("categories start open, folders closed")
        << QStringList() << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("an open folder and its open child")
        << QStringList{QStringLiteral("+one"), QStringLiteral("+one/x")}
        << QStringList{QStringLiteral("A"), QStringLiteral("one"), QStringLiteral("one/x"),
                       QStringLiteral("B")};
    // one/x is not restored while its parent one is closed, because restoring works down from open
    // nodes.
    QTest::newRow("a folder inside a closed folder stays closed")
        << QStringList{QStringLiteral("+one/x")}
        << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    // Collapsing A hides one, even though one was expanded. A then drops out of the list, and only
    // B stays.
    QTest::newRow("a folded category opens nothing inside it")
        << QStringList{QStringLiteral("+one"), QStringLiteral("-A")}
        << QStringList{QStringLiteral("B")};
    // After -A and +A, A is open again. one was expanded and then collapsed, so it ends closed.
    QTest::newRow("unfolding forgets the fold")
        << QStringList{QStringLiteral("-A"), QStringLiteral("+A"), QStringLiteral("+one"),
                       QStringLiteral("-one")}
        << QStringList{QStringLiteral("A"), QStringLiteral("B")};
}

void TestOutlineModel::expansionIsRememberedAndRestoredTopDown()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, expanded);
    SidebarFixture f;
    // node maps a test name to a SidebarNode: A and B are categories 0 and 1, and any other name
    // is a fixture folder path.
    auto node = [&](const QString &name) {
        if (name == QLatin1String("A") || name == QLatin1String("B"))
            return SidebarNode{f.category(name == QLatin1String("A") ? 0 : 1), true};
        return SidebarNode{f.id(qPrintable(name)), false};
    };
    {
        OutlineExpansion memory(f.defaults);
        for (const QString &event : std::as_const(events)) {
            const SidebarNode n = node(event.mid(1));
            event.startsWith(QLatin1Char('+')) ? memory.expanded(n) : memory.collapsed(n);
        }
    }
    // A new run reads what the last one wrote; an entry that is no id is skipped.
    QStringList stored = f.defaults.textArray(QStringLiteral("expandedDirectories"));
    f.defaults.setValue(QStringLiteral("expandedDirectories"),
                        stored << QStringLiteral("not an id"));
    const OutlineExpansion restored(f.defaults);
    QList<SidebarNode> wanted;
    for (const QString &name : std::as_const(expanded))
        wanted.append(node(name));
    // The expected list follows tree order (A, one, one/x, B), matching the top-down order that
    // nodesToExpand returns.
    QCOMPARE(restored.nodesToExpand(*f.store), wanted);
}

void TestOutlineModel::pickingAFolderMovesTheActiveTab_data()
{
    // busy is what the folder-busy predicate answers for every path.
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("terminal");
    // When the terminal is not busy, its path moves with the tab to two. When it is busy, it stays
    // at one.
    QTest::newRow("the terminal follows") << false << QStringLiteral("two");
    QTest::newRow("a busy terminal stays") << true << QStringLiteral("one");
}

void TestOutlineModel::pickingAFolderMovesTheActiveTab()
{
    QFETCH(bool, busy);
    QFETCH(QString, terminal);
    SidebarFixture f;
    f.tabs.setFolderBusyPredicate([&](const QString &) { return busy; });
    // The first open puts the active tab on one, and rootToSelect then reports one as the row to
    // select.
    Sidebar::openRegisteredFolder(f.tabs, *f.store, f.id("one"));
    f.tabs.setActiveTerminalPath(f.path("one"));
    QCOMPARE(Sidebar::rootToSelect(f.tabs), std::optional(f.id("one")));

    Sidebar::openRegisteredFolder(f.tabs, *f.store, f.id("two"));
    const App::BrowserTab &active = *f.tabs.activeTab();
    QCOMPARE(active.rootId, std::optional(f.id("two")));
    QCOMPARE(active.currentPath, std::optional(f.path("two")));
    QCOMPARE(active.terminalPath, std::optional(f.path(qPrintable(terminal))));

    // A folder that is gone does nothing.
    Sidebar::openRegisteredFolder(f.tabs, *f.store, QUuid::createUuid());
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("two")));
}

VEL_TEST_MAIN(TestOutlineModel)
#include "test_outline_model.moc"
