#include "browser_fixture.h"
#include "core/selection_store.h"

#include "testsupport/test_main.h"

using namespace BrowserTest;
using namespace Qt::StringLiterals;
using Browser::FileBrowserView;

namespace {

// More items than the browser sorts, selects or compares on the main thread.
constexpr int manyItems = 20500;

// A browser on /big, a folder of many files of assorted sizes, listed.
struct LargeFolder
{
    Fixture f;
    Core::FileSelectionStore store;
    std::unique_ptr<FileBrowserView> view;

    LargeFolder()
    {
        QList<Core::FileItem> entries;
        for (int i = 0; i < manyItems; ++i)
            entries.append(item(u"/big/f%1"_s.arg(i, 5, 10, QLatin1Char('0')), false, i % 97));
        f.disk[u"/big"_s] = entries;
        Browser::BrowserServices services = f.services();
        services.selectionStore = &store;
        view = std::make_unique<FileBrowserView>(f.tabContext(u"/big"_s, u"/big"_s), services);
        view->reload(false);
        f.queue.finishAll();
    }

    QString path(int i) const { return u"/big/f%1"_s.arg(i, 5, 10, QLatin1Char('0')); }
};

} // namespace

class TestLargeFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sortingRunsOffTheMainThread();
    void selectAllGathersItsIdsOffTheMainThreadAndSurvivesASort();
    void fewSelectedAreFoundInDisplayOrder();
    void idsOfItemsGoneLeaveOffTheMainThread();
    void everythingSelectedStaysSoUntilAnItemIsAdded();
};

// A header click on a folder of a million items would hold the window for a second:
// the items stay in their order until the sort made in the background is in.
void TestLargeFolder::sortingRunsOffTheMainThread()
{
    LargeFolder l;
    const QList<Core::FileItem> byName = l.view->listing().items();
    l.view->listing().setSortOrder({{Core::FileSortColumn::Size, false}});
    QCOMPARE(l.view->listing().items().constData(), byName.constData());
    QCOMPARE(l.f.queue.jobs.size(), 1);
    l.f.queue.finishAll();
    const QList<Core::FileItem> &bySize = l.view->listing().items();
    QCOMPARE(bySize.size(), manyItems);
    QVERIFY(std::is_sorted(bySize.cbegin(), bySize.cend(),
                           [](const Core::FileItem &a, const Core::FileItem &b) {
                               return a.sizeForSort() > b.sizeForSort();
                           }));
}

void TestLargeFolder::selectAllGathersItsIdsOffTheMainThreadAndSurvivesASort()
{
    LargeFolder l;
    Browser::SelectionModel &selection = l.view->selection();
    selection.selectAll();
    QVERIFY(selection.isEverythingSelected());
    QCOMPARE(selection.count(), manyItems);
    QVERIFY(selection.contains(l.path(7)));
    QVERIFY(l.store.urls().isEmpty()); // published once gathered
    QCOMPARE(l.f.queue.jobs.size(), 1);
    l.f.queue.finishAll();
    QCOMPARE(l.store.urls().size(), manyItems);
    QCOMPARE(selection.ids().size(), manyItems);
    // A sort shows the same items in another order: every one stays selected, so no
    // view looks each up.
    l.view->listing().setSortOrder({{Core::FileSortColumn::Size, false}});
    l.f.queue.finishAll();
    QVERIFY(selection.isEverythingSelected());
    QCOMPARE(selection.first()->id(), l.view->displayedItems().first().id());
}

// Found through the index of the displayed items once it is made, and by one look at
// each item before.
void TestLargeFolder::fewSelectedAreFoundInDisplayOrder()
{
    LargeFolder l;
    Browser::SelectionModel &selection = l.view->selection();
    for (const bool indexed : {false, true}) {
        selection.set({l.path(900), l.path(3), u"/big/gone"_s});
        if (indexed)
            l.f.queue.finishAll();
        QCOMPARE(idsOf(selection.items()), (QStringList{l.path(3), l.path(900)}));
        QCOMPARE(selection.first()->id(), l.path(3));
        QCOMPARE(selection.count(), 3);
    }
}

void TestLargeFolder::idsOfItemsGoneLeaveOffTheMainThread()
{
    LargeFolder l;
    l.view->selection().set({l.path(1), l.path(2)});
    l.f.disk[u"/big"_s].removeAt(1);
    l.view->reload(true);
    l.f.queue.finishAll();
    QCOMPARE(l.view->selection().ids(), QSet<QString>{l.path(2)});
    QCOMPARE(l.store.urls(), QList<QUrl>{QUrl::fromLocalFile(l.path(2))});
}

// Items moved away leave a selection of every item one of every item left, so that no
// view looks up a million selected rows; an item that comes makes it an ordinary one.
void TestLargeFolder::everythingSelectedStaysSoUntilAnItemIsAdded()
{
    LargeFolder l;
    Browser::SelectionModel &selection = l.view->selection();
    selection.selectAll();
    l.f.queue.finishAll();
    l.f.disk[u"/big"_s].remove(10, 500);
    l.view->reload(true);
    l.f.queue.finishAll();
    QVERIFY(selection.isEverythingSelected());
    QCOMPARE(selection.count(), manyItems - 500);
    QCOMPARE(selection.ids().size(), manyItems - 500);
    l.f.disk[u"/big"_s].append(item(u"/big/new"_s));
    l.view->reload(true);
    l.f.queue.finishAll();
    QVERIFY(!selection.isEverythingSelected());
    QVERIFY(!selection.contains(u"/big/new"_s));
    QCOMPARE(selection.count(), manyItems - 500);
}

VEL_TEST_MAIN_CORE(TestLargeFolder)
#include "test_large_folder.moc"
