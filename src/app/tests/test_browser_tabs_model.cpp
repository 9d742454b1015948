#include "app/browser_tabs_model.h"

#include "app/saved_tabs.h"
#include "core/user_defaults.h"
#include "fixed_folders.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>

using App::BrowserTab;
using App::BrowserTabsModel;
using Core::RegisteredDirectory;

namespace {

struct Fixture
{
    TestSupport::TempTree tree;
    Core::UserDefaults defaults{tree.path(QStringLiteral("settings.json"))};
    std::unique_ptr<BrowserTabsModel> model = std::make_unique<BrowserTabsModel>(defaults);

    // Four tabs A..D (A is the first, empty one); returns their ids in order.
    QList<QUuid> fourTabs()
    {
        for (int i = 0; i < 3; ++i)
            model->newTab();
        QList<QUuid> ids;
        for (const auto &t : model->tabs())
            ids << t.id;
        return ids;
    }
};

} // namespace

class TestBrowserTabsModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsWithOneEmptyTabStoredAtOnce();
    void closingPicksTheRightNeighbour_data();
    void closingPicksTheRightNeighbour();
    void theLastTabIsNeverClosed();
    void selectingWrapsAround();
    void newTabKinds();
    void openInNewTabKeepsTheRoot();
    void terminalFolderStaysWhileBusy();
    void removedRootsEmptyTheirTabs();
    void historyMovesAreNotVisits();
    void showingFoldersInTheActiveTab();
};

void TestBrowserTabsModel::startsWithOneEmptyTabStoredAtOnce()
{
    Fixture f;
    QCOMPARE(f.model->tabs().size(), 1);
    QCOMPARE(f.model->activeIndex(), std::optional<qsizetype>(0));
    QVERIFY(!f.model->tabs().first().hasRoot());
    const auto stored = App::decodeSavedTabs(f.defaults.data(QStringLiteral("browserTabs")));
    QVERIFY(stored);
    QCOMPARE(stored->tabs.size(), 1);
    QCOMPARE(stored->tabs.first(), App::SavedTab{});
}

void TestBrowserTabsModel::closingPicksTheRightNeighbour_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("expectedActive"); // index into the original list
    QTest::newRow("active C closed: D") << 2 << 2 << 3;
    QTest::newRow("active last closed: new last") << 3 << 3 << 2;
    QTest::newRow("another tab closed: unchanged") << 2 << 1 << 2;
}

void TestBrowserTabsModel::closingPicksTheRightNeighbour()
{
    QFETCH(int, active);
    QFETCH(int, closed);
    QFETCH(int, expectedActive);
    Fixture f;
    const auto ids = f.fourTabs();
    f.model->setActiveTabId(ids[active]);
    QVERIFY(f.model->closeTab(ids[closed]));
    QCOMPARE(f.model->activeTabId(), std::optional<QUuid>(ids[expectedActive]));
    QVERIFY(!f.model->tab(ids[closed]));
}

void TestBrowserTabsModel::theLastTabIsNeverClosed()
{
    Fixture f;
    const QUuid only = f.model->tabs().first().id;
    QVERIFY(!f.model->closeTab(only));
    QCOMPARE(f.model->tabs().size(), 1);
    f.model->newTab();
    QVERIFY(!f.model->closeTab(QUuid::createUuid()));
    QCOMPARE(f.model->tabs().size(), 2);
}

void TestBrowserTabsModel::selectingWrapsAround()
{
    Fixture f;
    f.model->selectTab(1);
    QCOMPARE(f.model->activeIndex(), std::optional<qsizetype>(0));
    const auto ids = f.fourTabs();
    f.model->setActiveTabId(ids[3]);
    f.model->selectTab(1);
    QCOMPARE(f.model->activeTabId(), std::optional<QUuid>(ids[0]));
    f.model->selectTab(-1);
    QCOMPARE(f.model->activeTabId(), std::optional<QUuid>(ids[3]));
    f.model->setActiveTabId(QUuid::createUuid());
    f.model->selectTab(1);
    QCOMPARE(f.model->activeIndex(), std::nullopt);
}

void TestBrowserTabsModel::newTabKinds()
{
    Fixture f;
    const QString folder = f.tree.folder(QStringLiteral("a/b"));
    const QString unclean = folder + QStringLiteral("/../b/");

    f.model->newTab(std::nullopt, unclean);
    BrowserTab tab = *f.model->activeTab();
    QCOMPARE(f.model->activeIndex(), std::optional<qsizetype>(1));
    QVERIFY(!tab.hasRoot() && !tab.currentPath);
    QCOMPARE(tab.terminalPath, std::optional<QString>(folder));

    f.model->setActiveTabId(f.model->tabs().first().id);
    f.model->newTab(std::nullopt, unclean, folder);
    tab = *f.model->activeTab();
    QCOMPARE(f.model->activeIndex(), std::optional<qsizetype>(1)); // right after the active tab
    QCOMPARE(tab.currentPath, std::optional<QString>(unclean));
    QCOMPARE(tab.temporaryRoot->path, folder);
    QCOMPARE(tab.duplicateScope, std::optional<QString>(folder));

    const QUuid root = QUuid::createUuid();
    f.model->newTab(root);
    tab = *f.model->activeTab();
    QCOMPARE(tab.rootId, std::optional<QUuid>(root));
    QVERIFY(!tab.currentPath && !tab.terminalPath && !tab.temporaryRoot);
}

void TestBrowserTabsModel::openInNewTabKeepsTheRoot()
{
    Fixture f;
    f.model->openInNewTab(QStringLiteral("/x"));
    const BrowserTab fromEmpty = *f.model->activeTab();
    QCOMPARE(fromEmpty.temporaryRoot->path, QStringLiteral("/x"));

    f.model->openInNewTab(QStringLiteral("/x/y"));
    QCOMPARE(f.model->activeTab()->temporaryRoot->id, fromEmpty.temporaryRoot->id);

    const QUuid root = QUuid::createUuid();
    f.model->setActiveLocation(root, QStringLiteral("/r"));
    f.model->openInNewTab(QStringLiteral("/r/s"));
    QCOMPARE(f.model->activeTab()->rootId, std::optional<QUuid>(root));
    QVERIFY(!f.model->activeTab()->temporaryRoot);

    f.model->setActiveTabId(std::nullopt);
    f.model->openInNewTab(QStringLiteral("/z"));
    QCOMPARE(f.model->activeIndex(), std::optional<qsizetype>(f.model->tabs().size() - 1));
    QVERIFY(f.model->activeTab()->temporaryRoot);
}

void TestBrowserTabsModel::terminalFolderStaysWhileBusy()
{
    Fixture f;
    QStringList busy;
    QStringList asked;
    f.model->setFolderBusyPredicate([&](const QString &folder) {
        asked << folder;
        return busy.contains(folder);
    });
    f.model->openTab(QStringLiteral("/a"));
    const QUuid id = f.model->activeTab()->id;

    f.model->setCurrentPath(QStringLiteral("/b"), id);
    QCOMPARE(f.model->activeTab()->terminalPath, std::optional<QString>(QStringLiteral("/b")));

    busy = {QStringLiteral("/b")};
    f.model->setCurrentPath(QStringLiteral("/c/"), id);
    QCOMPARE(f.model->activeTab()->terminalPath, std::optional<QString>(QStringLiteral("/b")));
    QCOMPARE(asked.last(), QStringLiteral("/b"));

    busy.clear();
    f.model->setCurrentPath(QStringLiteral("/d"), id);
    QCOMPARE(f.model->activeTab()->terminalPath, std::optional<QString>(QStringLiteral("/d")));
    QCOMPARE(f.model->tabForTerminalFolder(QStringLiteral("/d"))->id, id);
}

void TestBrowserTabsModel::removedRootsEmptyTheirTabs()
{
    Fixture f;
    FixedFolders folders;
    folders.folders = {RegisteredDirectory::make(QStringLiteral("/kept"))};
    const QUuid gone = QUuid::createUuid();
    f.model->setActiveLocation(gone, QStringLiteral("/gone/sub"));
    f.model->setActiveTerminalPath(QStringLiteral("/gone"));
    f.model->newTab(folders.folders.first().id, QStringLiteral("/kept"));
    f.model->openTab(QStringLiteral("/tmp"));

    f.model->rootsChanged(folders);
    const auto &tabs = f.model->tabs();
    QVERIFY(!tabs[0].hasRoot() && !tabs[0].currentPath);
    QCOMPARE(tabs[0].terminalPath, std::optional<QString>(QStringLiteral("/gone")));
    QCOMPARE(tabs[1].rootId, std::optional<QUuid>(folders.folders.first().id));
    QVERIFY(tabs[2].temporaryRoot);
}

void TestBrowserTabsModel::historyMovesAreNotVisits()
{
    Fixture f;
    f.model->openTab(QStringLiteral("/a"));
    const QUuid id = f.model->activeTab()->id;
    QVERIFY(!f.model->goBack(id));
    QVERIFY(!f.model->canGoBack());

    // What the browser does when its folder changes from /a to /b.
    f.model->setCurrentPath(QStringLiteral("/b"), id);
    QVERIFY(!f.model->consumeHistoryNavigation(id));
    f.model->recordVisit(QStringLiteral("/a"), QStringLiteral("/b"), id);
    QVERIFY(f.model->canGoBack());

    QVERIFY(f.model->goBack(id));
    QCOMPARE(f.model->activeTab()->currentPath, std::optional<QString>(QStringLiteral("/a")));
    QCOMPARE(f.model->activeTab()->terminalPath, std::optional<QString>(QStringLiteral("/a")));
    QVERIFY(f.model->consumeHistoryNavigation(id)); // the move is not recorded
    QVERIFY(!f.model->canGoBack());
    QVERIFY(f.model->canGoForward());
    QCOMPARE(f.model->activeTab()->history.forward, QStringList{QStringLiteral("/b")});

    f.model->clearHistory(id);
    QVERIFY(!f.model->goForward(id));
    QSignalSpy changes(f.model.get(), &BrowserTabsModel::tabsChanged);
    f.model->recordVisit(QStringLiteral("/a"), QStringLiteral("/a"), id);
    QCOMPARE(changes.count(), 1); // still an assignment, and saved
    QVERIFY(f.model->activeTab()->history.isEmpty());
}

void TestBrowserTabsModel::showingFoldersInTheActiveTab()
{
    Fixture f;
    f.model->openTab(QStringLiteral("/tmp"));
    RegisteredDirectory work = RegisteredDirectory::make(QStringLiteral("/home/u/Work"));
    f.model->showRegisteredFolder(work);
    BrowserTab tab = *f.model->activeTab();
    QCOMPARE(tab.rootId, std::optional<QUuid>(work.id));
    QVERIFY(!tab.temporaryRoot);
    QCOMPARE(tab.currentPath, std::optional<QString>(work.path));
    QCOMPARE(tab.terminalPath, std::optional<QString>(work.path));

    f.model->showUnregisteredFolder(QStringLiteral("/srv/./data/"));
    tab = *f.model->activeTab();
    QVERIFY(!tab.rootId);
    QCOMPARE(tab.temporaryRoot->path, QStringLiteral("/srv/data"));
    QCOMPARE(tab.currentPath, std::optional<QString>(QStringLiteral("/srv/data")));
}

VEL_TEST_MAIN_CORE(TestBrowserTabsModel)
#include "test_browser_tabs_model.moc"
