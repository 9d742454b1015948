/*
 * Tests the browser tab model on temporary settings: creating, closing, moving and selecting tabs,
 * opening and showing folders, terminal folders, history, and the model's response to removed
 * roots and moved folders. Fixture gives a model on fresh defaults, and ActionFixture adds a
 * second tab and a registered-folder list. Recorder listens to the model's signals and to the
 * saved-tabs key to capture what observers saw. The table-driven whole-change test runs a
 * preparation, attaches a Recorder, runs one action, and then checks that every signal saw the
 * final state and that the store was written exactly once.
 */
#include "app/browser_tabs_model.h"

#include "app/saved_tabs.h"
#include "core/user_defaults.h"
#include "fixed_folders.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>

using App::BrowserTab;
using App::BrowserTabsModel;
using Core::RegisteredDirectory;

namespace {

struct Fixture : TestSupport::TempSettings
{
    // Built on the fixture's temporary defaults, so every save the model makes lands in this
    // test's own store.
    std::unique_ptr<BrowserTabsModel> model = std::make_unique<BrowserTabsModel>(defaults);

    // Four tabs A..D (A is the first, empty one); returns their ids in order.
    QList<QUuid> fourTabs()
    {
        // The model starts with one tab, so three newTab calls give four.
        for (int i = 0; i < 3; ++i)
            model->newTab();
        QList<QUuid> ids;
        for (const auto &t : model->tabs())
            ids << t.id;
        return ids;
    }
};

// What observers and the settings saw while one user action ran: the model's state at
// every change signal and the stored state at every save.
struct Recorder
{
    // Compared as a whole through the defaulted ==, so any difference in any tab or in the active
    // id fails a check.
    struct State
    {
        QList<BrowserTab> tabs;
        std::optional<QUuid> activeTabId;
        bool operator==(const State &) const = default;
    };
    QList<State> atSignals;
    int tabsSignals = 0;
    int saves = 0;

    explicit Recorder(Fixture &f)
    {
        BrowserTabsModel *model = f.model.get();
        // Each signal appends a snapshot taken at emission time, which is how a half-made change
        // becomes visible.
        auto record = [this, model] { atSignals.append({model->tabs(), model->activeTabId()}); };
        // Only tabsChanged is counted; activeTabChanged records a snapshot without counting.
        QObject::connect(model, &BrowserTabsModel::tabsChanged, model, [this, record] {
            ++tabsSignals;
            record();
        });
        QObject::connect(model, &BrowserTabsModel::activeTabChanged, model, record);
        // Counts each write notification of the saved-tabs key, to check one save per action.
        f.defaults.observe(QString::fromLatin1(App::savedTabsKey), model, [this] { ++saves; });
    }
};

// Two tabs: the first under the registered folder "work" at work/sub with a visit
// behind it, the second under a temporary root; the first is active.
struct ActionFixture : Fixture
{
    FixedFolders folders;
    RegisteredDirectory work = RegisteredDirectory::make(QStringLiteral("/w"));
    RegisteredDirectory docs = RegisteredDirectory::make(QStringLiteral("/d"));
    QUuid first;

    // Order matters: the visit is recorded while the first tab is active, and openTab then makes
    // /t's tab active, so the first tab is made active again at the end.
    ActionFixture()
    {
        folders.folders = {work, docs};
        model->setActiveLocation(work.id, QStringLiteral("/w/sub"));
        first = model->activeTab()->id;
        // Gives the first tab a step back from /w/sub to /w, which the go back row needs.
        model->recordVisit(QStringLiteral("/w"), QStringLiteral("/w/sub"), first);
        model->openTab(QStringLiteral("/t"));
        model->setActiveTabId(first);
    }
};

using Action = std::function<void(ActionFixture &)>;

} // namespace

// Registered so that QTest data columns can hold actions.
Q_DECLARE_METATYPE(Action)

class TestBrowserTabsModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsWithOneEmptyTabStoredAtOnce();
    void closingPicksTheRightNeighbour_data();
    void closingPicksTheRightNeighbour();
    void tabsMoveWithinTheRow();
    void theLastTabIsNeverClosed();
    void selectingWrapsAround();
    void newTabKinds();
    void openInNewTabKeepsTheRoot();
    void severalFoldersOpenInOrderAfterTheActiveTab();
    void aFolderShownAlreadyIsSelectedNotOpenedAgain();
    void terminalFolderStaysWhileBusy();
    void removedRootsEmptyTheirTabs();
    void historyMovesAreNotVisits();
    void tabsFollowMovedFolders();
    void showingFoldersInTheActiveTab();
    void oneActionIsOneWholeChange_data();
    void oneActionIsOneWholeChange();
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

// Rows index the tabs A..D: closing the active tab activates its right neighbour, or the new last
// tab when the last one closed; closing another tab leaves the active one.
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

// A moved tab takes its new place, clamped to the row, and the active tab stays active;
// the order is saved.
void TestBrowserTabsModel::tabsMoveWithinTheRow()
{
    Fixture f;
    const auto ids = f.fourTabs();
    f.model->setActiveTabId(ids[1]);
    QSignalSpy changed(f.model.get(), &App::BrowserTabsModel::tabsChanged);
    const auto order = [&] {
        QList<QUuid> now;
        for (const App::BrowserTab &tab : f.model->tabs())
            now.append(tab.id);
        return now;
    };
    // Moving D to 0 gives D A B C; 99 is then clamped to the end, which restores A B C D.
    f.model->moveTab(ids[3], 0);
    QCOMPARE(order(), (QList<QUuid>{ids[3], ids[0], ids[1], ids[2]}));
    f.model->moveTab(ids[3], 99);
    QCOMPARE(order(), (QList<QUuid>{ids[0], ids[1], ids[2], ids[3]}));
    QCOMPARE(changed.count(), 2);
    // A move to the tab's present place and a move of an unknown id both emit nothing, so the
    // count stays at 2.
    f.model->moveTab(ids[3], 3);
    f.model->moveTab(QUuid::createUuid(), 0);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(f.model->activeTabId(), std::optional<QUuid>(ids[1]));
    // Moving the active B from 1 to 2 gives A C B D, and the stored active index follows it to 2.
    f.model->moveTab(ids[1], 2);
    const auto stored = App::decodeSavedTabs(f.defaults.data(QStringLiteral("browserTabs")));
    QVERIFY(stored);
    QCOMPARE(stored->activeIndex, 2);
}

void TestBrowserTabsModel::theLastTabIsNeverClosed()
{
    Fixture f;
    const QUuid only = f.model->tabs().first().id;
    // Closing the only tab is refused, and an unknown id is refused even when two tabs exist.
    QVERIFY(!f.model->closeTab(only));
    QCOMPARE(f.model->tabs().size(), 1);
    f.model->newTab();
    QVERIFY(!f.model->closeTab(QUuid::createUuid()));
    QCOMPARE(f.model->tabs().size(), 2);
}

void TestBrowserTabsModel::selectingWrapsAround()
{
    Fixture f;
    // With one tab, stepping forward wraps back to index 0.
    f.model->selectTab(1);
    QCOMPARE(f.model->activeIndex(), std::optional<qsizetype>(0));
    const auto ids = f.fourTabs();
    f.model->setActiveTabId(ids[3]);
    // From the last tab, +1 wraps to the first and -1 wraps back to the last.
    f.model->selectTab(1);
    QCOMPARE(f.model->activeTabId(), std::optional<QUuid>(ids[0]));
    f.model->selectTab(-1);
    QCOMPARE(f.model->activeTabId(), std::optional<QUuid>(ids[3]));
    // With an unknown active id there is no active index, and selectTab does not create one.
    f.model->setActiveTabId(QUuid::createUuid());
    f.model->selectTab(1);
    QCOMPARE(f.model->activeIndex(), std::nullopt);
}

void TestBrowserTabsModel::newTabKinds()
{
    Fixture f;
    const QString folder = f.tree.folder(QStringLiteral("a/b"));
    const QString unclean = folder + QStringLiteral("/../b/");

    // Given only a terminal path, the new tab has no root or folder, and the terminal path is
    // stored standardized.
    f.model->newTab(std::nullopt, unclean);
    BrowserTab tab = *f.model->activeTab();
    QCOMPARE(f.model->activeIndex(), std::optional<qsizetype>(1));
    QVERIFY(!tab.hasRoot() && !tab.currentPath);
    QCOMPARE(tab.terminalPath, std::optional<QString>(folder));

    f.model->setActiveTabId(f.model->tabs().first().id);
    // With a scope, the folder is kept as given while the temporary root and the duplicate scope
    // take the standardized scope, and the tab goes right after the active first tab.
    f.model->newTab(std::nullopt, unclean, folder);
    tab = *f.model->activeTab();
    QCOMPARE(f.model->activeIndex(), std::optional<qsizetype>(1)); // right after the active tab
    QCOMPARE(tab.currentPath, std::optional<QString>(unclean));
    QCOMPARE(tab.temporaryRoot->path, folder);
    QCOMPARE(tab.duplicateScope, std::optional<QString>(folder));

    const QUuid root = QUuid::createUuid();
    // A root id alone gives a tab with that root and nothing else.
    f.model->newTab(root);
    tab = *f.model->activeTab();
    QCOMPARE(tab.rootId, std::optional<QUuid>(root));
    QVERIFY(!tab.currentPath && !tab.terminalPath && !tab.temporaryRoot);
}

void TestBrowserTabsModel::openInNewTabKeepsTheRoot()
{
    Fixture f;
    // From the empty tab, the folder becomes its own temporary root; a folder inside it, opened
    // from that tab, reuses the same root id.
    f.model->openInNewTab(QStringLiteral("/x"));
    const BrowserTab fromEmpty = *f.model->activeTab();
    QCOMPARE(fromEmpty.temporaryRoot->path, QStringLiteral("/x"));

    f.model->openInNewTab(QStringLiteral("/x/y"));
    QCOMPARE(f.model->activeTab()->temporaryRoot->id, fromEmpty.temporaryRoot->id);

    const QUuid root = QUuid::createUuid();
    // A registered root is carried into the new tab instead of a temporary one.
    f.model->setActiveLocation(root, QStringLiteral("/r"));
    f.model->openInNewTab(QStringLiteral("/r/s"));
    QCOMPARE(f.model->activeTab()->rootId, std::optional<QUuid>(root));
    QVERIFY(!f.model->activeTab()->temporaryRoot);

    // With no active tab, the new tab goes last and gets a temporary root.
    f.model->setActiveTabId(std::nullopt);
    f.model->openInNewTab(QStringLiteral("/z"));
    QCOMPARE(f.model->activeIndex(), std::optional<qsizetype>(f.model->tabs().size() - 1));
    QVERIFY(f.model->activeTab()->temporaryRoot);
}

void TestBrowserTabsModel::severalFoldersOpenInOrderAfterTheActiveTab()
{
    Fixture f;
    const QList<QUuid> ids = f.fourTabs();
    f.model->setActiveTabId(ids.at(1));
    // With B active, /a and /b/ open at indexes 2 and 3 in request order, C moves to 4, and the
    // last one opened becomes active, its terminal path stored as /b.
    f.model->openTabs({QStringLiteral("/a"), QStringLiteral("/b/")});
    const QList<BrowserTab> &tabs = f.model->tabs();
    QCOMPARE(tabs.size(), 6);
    QCOMPARE(tabs.at(1).id, ids.at(1));
    QCOMPARE(tabs.at(2).currentPath, std::optional<QString>(QStringLiteral("/a")));
    QCOMPARE(tabs.at(3).terminalPath, std::optional<QString>(QStringLiteral("/b")));
    QCOMPARE(tabs.at(4).id, ids.at(2));
    QCOMPARE(f.model->activeTabId(), std::optional<QUuid>(tabs.at(3).id));
}

// Asked again for folders its tabs show, the window selects those tabs; a folder asked
// twice in one request gets one tab, and a duplicate or size tab is not a folder's tab.
void TestBrowserTabsModel::aFolderShownAlreadyIsSelectedNotOpenedAgain()
{
    Fixture f;
    // Sets up /a's tab and a duplicate-scoped tab on /d; the request then names /a with a trailing
    // slash and /d in two spellings.
    f.model->openTab(QStringLiteral("/a"));
    const QUuid a = f.model->activeTab()->id;
    f.model->newTab(std::nullopt, QStringLiteral("/d"), QStringLiteral("/d"));
    f.model->showFolders({QStringLiteral("/a/"), QStringLiteral("/d"), QStringLiteral("/d/.")});
    const QList<BrowserTab> &tabs = f.model->tabs();
    // /a selects its tab, while /d, shown only by a duplicate-scoped tab, gets one new plain tab
    // at index 3 for both spellings, and that tab ends active.
    QCOMPARE(tabs.size(), 4);
    QCOMPARE(tabs.at(3).currentPath, std::optional<QString>(QStringLiteral("/d")));
    QVERIFY(!tabs.at(3).duplicateScope);
    QCOMPARE(f.model->activeTabId(), std::optional<QUuid>(tabs.at(3).id));

    Recorder seen(f);
    f.model->showFolders({QStringLiteral("/a")});
    QCOMPARE(f.model->tabs().size(), 4);
    QCOMPARE(f.model->activeTabId(), std::optional<QUuid>(a));
    // Selecting a folder that is already shown changes only the active tab: no tabsChanged, but
    // still one save.
    QCOMPARE(seen.tabsSignals, 0);
    QCOMPARE(seen.saves, 1);

    // A first start shows its one empty tab: the first folder asked for goes there.
    Fixture first;
    const QUuid empty = first.model->activeTab()->id;
    first.model->showFolders({QStringLiteral("/e"), QStringLiteral("/f")});
    const QList<BrowserTab> &opened = first.model->tabs();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0).id, empty);
    QCOMPARE(opened.at(0).currentPath, std::optional<QString>(QStringLiteral("/e")));
    QCOMPARE(opened.at(1).currentPath, std::optional<QString>(QStringLiteral("/f")));
    QCOMPARE(first.model->activeTabId(), std::optional<QUuid>(opened.at(1).id));
}

void TestBrowserTabsModel::terminalFolderStaysWhileBusy()
{
    Fixture f;
    QStringList busy;
    QStringList asked;
    // Records each folder asked about and reports busy for the listed folders, so the test
    // controls when the terminal may follow.
    f.model->setFolderBusyPredicate([&](const QString &folder) {
        asked << folder;
        return busy.contains(folder);
    });
    f.model->openTab(QStringLiteral("/a"));
    const QUuid id = f.model->activeTab()->id;

    f.model->setCurrentPath(QStringLiteral("/b"), id);
    QCOMPARE(f.model->activeTab()->terminalPath, std::optional<QString>(QStringLiteral("/b")));

    busy = {QStringLiteral("/b")};
    // While /b is busy, the terminal stays there even though the folder moves on; the question
    // asked was about /b, the terminal's folder.
    f.model->setCurrentPath(QStringLiteral("/c/"), id);
    QCOMPARE(f.model->activeTab()->terminalPath, std::optional<QString>(QStringLiteral("/b")));
    QCOMPARE(asked.last(), QStringLiteral("/b"));

    busy.clear();
    // Once /b is free, the terminal follows to /d, and the tab can be found by that terminal
    // folder.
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
    // Tab 0 is under a root id missing from the list, tab 1 is under the kept root, and tab 2 is
    // under a temporary root.
    f.model->setActiveLocation(gone, QStringLiteral("/gone/sub"));
    f.model->setActiveTerminalPath(QStringLiteral("/gone"));
    f.model->newTab(folders.folders.first().id, QStringLiteral("/kept"));
    f.model->openTab(QStringLiteral("/tmp"));

    f.model->rootsChanged(folders);
    const auto &tabs = f.model->tabs();
    // The removed root's tab loses its root and folder but keeps its terminal path; the other two
    // tabs are untouched.
    QVERIFY(!tabs[0].hasRoot() && !tabs[0].currentPath);
    QCOMPARE(tabs[0].terminalPath, std::optional<QString>(QStringLiteral("/gone")));
    QCOMPARE(tabs[1].rootId, std::optional<QUuid>(folders.folders.first().id));
    QVERIFY(tabs[2].temporaryRoot);
}

// A moved folder takes along every folder a tab names inside it; a terminal busy in the
// old place stays with its program, and the active tab's move is no visit.
void TestBrowserTabsModel::tabsFollowMovedFolders()
{
    Fixture f;
    QStringList busy;
    f.model->setFolderBusyPredicate([&](const QString &folder) { return busy.contains(folder); });
    f.model->openTab(QStringLiteral("/p/b/x"));
    const QUuid background = f.model->activeTab()->id;
    f.model->recordVisit(QStringLiteral("/p/b"), QStringLiteral("/p/b/x"), background);
    // A scope tab on /p/b, then /p/bc, which only shares a name prefix with /p/b.
    f.model->newTab({}, QStringLiteral("/p/b"), QStringLiteral("/p/b"));
    const QUuid scope = f.model->activeTab()->id;
    f.model->openTab(QStringLiteral("/p/bc"));
    f.model->openTab(QStringLiteral("/p/b/busy"));
    const QUuid active = f.model->activeTab()->id;
    busy = {QStringLiteral("/p/b/busy")};

    // /p/b/x becomes /q/c/x in its path, temporary root and terminal folder, the back entry /p/b
    // becomes /q/c, and the scope follows; /p/bc is not inside /p/b and stays.
    f.model->followMoves({{QStringLiteral("/p/b"), QStringLiteral("/q/c")}});
    const BrowserTab *moved = f.model->tab(background);
    QCOMPARE(moved->currentPath, std::optional<QString>(QStringLiteral("/q/c/x")));
    QCOMPARE(moved->temporaryRoot->path, QStringLiteral("/q/c/x"));
    QCOMPARE(moved->terminalFolder(), std::optional<QString>(QStringLiteral("/q/c/x")));
    QCOMPARE(moved->history.back, QStringList{QStringLiteral("/q/c")});
    QVERIFY(!moved->isHistoryNavigation);
    QCOMPARE(f.model->tab(scope)->duplicateScope, std::optional<QString>(QStringLiteral("/q/c")));
    QCOMPARE(f.model->tabs().at(3).currentPath, std::optional<QString>(QStringLiteral("/p/bc")));
    const BrowserTab *shown = f.model->tab(active);
    QCOMPARE(shown->currentPath, std::optional<QString>(QStringLiteral("/q/c/busy")));
    // The busy terminal keeps its old path while the active tab's folder moves, and that move is
    // marked as history navigation so it is not recorded as a visit.
    QCOMPARE(shown->terminalPath, std::optional<QString>(QStringLiteral("/p/b/busy")));
    QVERIFY(f.model->consumeHistoryNavigation(active));

    QSignalSpy changes(f.model.get(), &BrowserTabsModel::tabsChanged);
    // A move outside every tab's folders changes nothing and emits no signal.
    f.model->followMoves({{QStringLiteral("/elsewhere"), QStringLiteral("/x")}});
    QCOMPARE(changes.count(), 0);
}

void TestBrowserTabsModel::historyMovesAreNotVisits()
{
    Fixture f;
    f.model->openTab(QStringLiteral("/a"));
    const QUuid id = f.model->activeTab()->id;
    // A fresh tab has no back history, so goBack fails.
    QVERIFY(!f.model->goBack(id));
    QVERIFY(!f.model->canGoBack());

    // What the browser does when its folder changes from /a to /b.
    f.model->setCurrentPath(QStringLiteral("/b"), id);
    QVERIFY(!f.model->consumeHistoryNavigation(id));
    f.model->recordVisit(QStringLiteral("/a"), QStringLiteral("/b"), id);
    QVERIFY(f.model->canGoBack());

    // Going back restores /a as both folder and terminal path and puts /b on the forward list.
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
    // After clearHistory nothing can go forward, and a visit from /a to /a adds no history entry.
    f.model->recordVisit(QStringLiteral("/a"), QStringLiteral("/a"), id);
    QCOMPARE(changes.count(), 1); // still an assignment, and saved
    QVERIFY(f.model->activeTab()->history.isEmpty());
}

void TestBrowserTabsModel::showingFoldersInTheActiveTab()
{
    Fixture f;
    f.model->openTab(QStringLiteral("/tmp"));
    RegisteredDirectory work = RegisteredDirectory::make(QStringLiteral("/home/u/Work"));
    // Showing a registered folder in the active tab replaces its temporary root with the
    // registered one and sets the folder and terminal path to that folder's path.
    f.model->showRegisteredFolder(work);
    BrowserTab tab = *f.model->activeTab();
    QCOMPARE(tab.rootId, std::optional<QUuid>(work.id));
    QVERIFY(!tab.temporaryRoot);
    QCOMPARE(tab.currentPath, std::optional<QString>(work.path));
    QCOMPARE(tab.terminalPath, std::optional<QString>(work.path));

    // An unregistered folder drops the root id and becomes a standardized temporary root and
    // folder.
    f.model->showUnregisteredFolder(QStringLiteral("/srv/./data/"));
    tab = *f.model->activeTab();
    QVERIFY(!tab.rootId);
    QCOMPARE(tab.temporaryRoot->path, QStringLiteral("/srv/data"));
    QCOMPARE(tab.currentPath, std::optional<QString>(QStringLiteral("/srv/data")));
}

void TestBrowserTabsModel::oneActionIsOneWholeChange_data()
{
    QTest::addColumn<Action>("prepare");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("changesTabs");
    // Most rows need no preparation; each row says whether its action must emit exactly one
    // tabsChanged.
    const Action nothing = [](ActionFixture &) {};
    QTest::newRow("show a registered folder")
        << nothing << Action([](ActionFixture &f) { f.model->showRegisteredFolder(f.docs); })
        << true;
    QTest::newRow("show an unregistered folder") << nothing << Action([](ActionFixture &f) {
        f.model->showUnregisteredFolder(QStringLiteral("/u"));
    }) << true;
    QTest::newRow("set the active location") << nothing << Action([](ActionFixture &f) {
        f.model->setActiveLocation(f.docs.id, QStringLiteral("/d/e"));
    }) << true;
    QTest::newRow("apply a location")
        << nothing
        << Action([](ActionFixture &f) { f.model->applyLocation(f.model->tabs().at(1)); }) << true;
    QTest::newRow("change the folder") << nothing << Action([](ActionFixture &f) {
        f.model->setCurrentPath(QStringLiteral("/w/x"), f.first);
    }) << true;
    QTest::newRow("go back") << nothing
                             << Action([](ActionFixture &f) { QVERIFY(f.model->goBack(f.first)); })
                             << true;
    // The preparation adds a second tab under work and then leaves only docs registered, so the
    // action empties two tabs' roots in one change.
    QTest::newRow("roots of two tabs leave the store") << Action([](ActionFixture &f) {
        f.model->newTab(f.work.id, QStringLiteral("/w"));
        f.model->setActiveTabId(f.first);
        f.folders.folders = {f.docs};
    }) << Action([](ActionFixture &f) { f.model->rootsChanged(f.folders); })
                                                       << true;
    QTest::newRow("folders of two tabs moved") << nothing << Action([](ActionFixture &f) {
        // Two moves that touch two different tabs must still make a single change.
        f.model->followMoves({{QStringLiteral("/w"), QStringLiteral("/v")},
                              {QStringLiteral("/t"), QStringLiteral("/u")}});
    }) << true;
    QTest::newRow("new tab") << nothing << Action([](ActionFixture &f) { f.model->newTab(); })
                             << true;
    QTest::newRow("open a folder in a new tab")
        << nothing
        << Action([](ActionFixture &f) { f.model->openInNewTab(QStringLiteral("/w/y")); }) << true;
    QTest::newRow("open several folders in new tabs") << nothing << Action([](ActionFixture &f) {
        f.model->openTabs({QStringLiteral("/a"), QStringLiteral("/b")});
    }) << true;
    QTest::newRow("show folders, one of them shown already")
        << nothing << Action([](ActionFixture &f) {
               f.model->showFolders({QStringLiteral("/a"), QStringLiteral("/t")});
           })
        << true;
    QTest::newRow("close the active tab")
        << nothing << Action([](ActionFixture &f) { QVERIFY(f.model->closeTab(f.first)); }) << true;
    // Selecting another tab changes only the active id, so it emits no tabsChanged, yet it is
    // still saved once.
    QTest::newRow("select the next tab")
        << nothing << Action([](ActionFixture &f) { f.model->selectTab(1); }) << false;
}

// An observer must never see a half-made change (a new root with the old folder, a new
// tab that is not yet active), and the settings are written once per action.
void TestBrowserTabsModel::oneActionIsOneWholeChange()
{
    QFETCH(Action, prepare);
    QFETCH(Action, action);
    QFETCH(bool, changesTabs);
    ActionFixture f;
    prepare(f);
    Recorder seen(f);
    action(f);
    // A failing QVERIFY inside an action returns only from the lambda, so the test has to stop
    // here itself.
    if (QTest::currentTestFailed())
        return;
    const Recorder::State final{f.model->tabs(), f.model->activeTabId()};
    QCOMPARE(seen.tabsSignals, changesTabs ? 1 : 0);
    // At least one signal must have fired, and every snapshot must equal the final state.
    QVERIFY(!seen.atSignals.isEmpty());
    for (const auto &state : seen.atSignals)
        QCOMPARE(state, final);
    QCOMPARE(seen.saves, 1);
    const auto stored =
        App::decodeSavedTabs(f.defaults.data(QString::fromLatin1(App::savedTabsKey)));
    // The stored form must equal what the final tabs and active index encode to.
    QCOMPARE(*stored, App::savedStateOf(final.tabs, f.model->activeIndex()));
}

VEL_TEST_MAIN_CORE(TestBrowserTabsModel)
#include "test_browser_tabs_model.moc"
