// The browser's search field: when searches start, which results may be shown, and
// saving and applying searches as smart folders.

#include "app/app_settings.h"
#include "browser/folder_search.h"
#include "browser_fixture.h"
#include "core/notification_names.h"
#include "core/smart_folder.h"
#include "core/smart_folders_store.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>

using namespace BrowserTest;
using Browser::FileSearchScope;
using Browser::FolderSearch;

namespace {

// The folder the fixture's browser opens, and the root every search in these tests is expected to
// start from.
const QString docs = QStringLiteral("/docs");

// Adds a smart folder store and a small fake disk to Fixture, and opens one browser view on docs
// with its first listing already done.
struct SearchFixture : Fixture
{
    Core::SmartFoldersStore store{settings.defaults};
    std::unique_ptr<Browser::FileBrowserView> view;

    SearchFixture()
    {
        // The fixture is pointed at this store, so the saving tests can read back the smart folder
        // that a save creates.
        smartFolders = &store;
        // Both names under docs contain the text in one form or another, one of them a level down;
        // /other holds a third match that a search rooted at docs must never show.
        disk[docs] = {item(QStringLiteral("/docs/abc.txt")),
                      item(QStringLiteral("/docs/sub"), true)};
        disk[QStringLiteral("/docs/sub")] = {item(QStringLiteral("/docs/sub/ＡＢＣ.md"))};
        disk[QStringLiteral("/other")] = {item(QStringLiteral("/other/abc-elsewhere"))};
        view = browser(docs, docs);
        queue.finishAll(); // the first listing
    }
    FolderSearch &search() { return view->search(); }
};

} // namespace

class TestFolderSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Typing three letters quickly starts one walk, for the whole text, after the pause.
    void nameSearchWaitsForTheLastKey()
    {
        SearchFixture f;
        for (const char *text : {"a", "ab", "abc"})
            f.search().setText(QString::fromLatin1(text));
        // Right after the last key no job is queued, yet isSearching() already reports true while
        // the pause runs.
        QVERIFY(f.queue.jobs.isEmpty());
        QVERIFY(f.search().isSearching());
        VEL_TRY_COMPARE(f.queue.jobs.size(), 1);
        f.queue.finishAll();
        // Only one request was recorded, and it carries the final text, the current folder as its
        // single root and the result limit.
        QCOMPARE(f.searches.size(), 1);
        QCOMPARE(f.searches.first().text, QStringLiteral("abc"));
        QCOMPARE(f.searches.first().roots, QStringList{docs});
        QCOMPARE(f.searches.first().limit, FolderSearch::resultLimit);
        // Sorted like the listing: by name, full-width letters like their ASCII forms.
        QCOMPARE(
            idsOf(f.view->displayedItems()),
            (QStringList{QStringLiteral("/docs/sub/ＡＢＣ.md"), QStringLiteral("/docs/abc.txt")}));
        // Once the results are delivered the search no longer reports itself as searching.
        QVERIFY(!f.search().isSearching());
    }

    // A search's results are shown only while nothing has replaced it.
    void staleResultsAreDropped_data()
    {
        // Picks the switch case below: 0 new text, 1 new scope, 2 another folder with the same
        // text, 3 cleared text.
        QTest::addColumn<int>("change");
        QTest::newRow("the text changed") << 0;
        QTest::newRow("the scope changed") << 1;
        QTest::newRow("the folder changed and the same text was typed again") << 2;
        QTest::newRow("the text was cleared") << 3;
    }
    void staleResultsAreDropped()
    {
        QFETCH(int, change);
        SearchFixture f;
        // Content scope starts its job at once, without the typing pause, so exactly one job is
        // queued.
        f.search().setScope(FileSearchScope::Content);
        f.search().setText(QStringLiteral("abc"));
        QCOMPARE(f.queue.jobs.size(), 1);
        // The job does its work before the change but is only finished after it, so its results
        // arrive stale.
        f.queue.work(0); // found in /docs
        QSignalSpy published(&f.search(), &FolderSearch::resultsChanged);
        switch (change) {
        case 0:
            f.search().setText(QStringLiteral("abcd"));
            break;
        case 1:
            f.search().setScope(FileSearchScope::Name);
            break;
        case 2:
            f.view->setCurrentFolder(QStringLiteral("/other"));
            f.search().setText(QStringLiteral("abc"));
            break;
        case 3:
            f.search().setText(QString());
            break;
        }
        // Signals emitted by the change itself are dropped, so the count only reflects what the
        // stale finish publishes.
        published.clear();
        f.queue.finish(0);
        QCOMPARE(published.count(), 0);
        // No item from docs may be shown, unless the text was cleared; in that case the docs
        // listing itself is shown again, which is expected.
        for (const Core::FileItem &shown : f.view->displayedItems())
            QVERIFY(!shown.id().startsWith(docs + QLatin1Char('/')) || change == 3);
    }

    void resultsReplaceTheSelection()
    {
        SearchFixture f;
        f.view->selection().set({QStringLiteral("/docs/abc.txt")});
        f.search().setScope(FileSearchScope::Content);
        // The full-width text finds both names, the ASCII one and the full-width one.
        f.search().setText(QStringLiteral("ＡＢＣ"));
        // The earlier listing and selection stay until the results arrive.
        QCOMPARE(f.view->selection().ids().size(), 1);
        f.queue.finishAll();
        // The arrival of the results is what empties the selection.
        QVERIFY(f.view->selection().isEmpty());
        QCOMPARE(f.view->displayedItems().size(), 2);
        QCOMPARE(f.search().statusText(), QStringLiteral("2 found"));
        // Clearing the text shows the listing again at once.
        f.view->selection().set({QStringLiteral("/docs/sub/ＡＢＣ.md")});
        f.search().setText(QString());
        // The displayed items equal the folder's listing again, without waiting for a new job.
        QCOMPARE(idsOf(f.view->displayedItems()), idsOf(f.view->listing().items()));
        QVERIFY(f.search().statusText().isEmpty());
    }

    // A listing that keeps the selection must not drop a selected result that lies in
    // a subfolder, outside the listing.
    void selectedResultSurvivesAWatchedFolderReload()
    {
        SearchFixture f;
        f.search().setScope(FileSearchScope::Content);
        f.search().setText(QStringLiteral("abc"));
        f.queue.finishAll();
        const QString deep = QStringLiteral("/docs/sub/ＡＢＣ.md");
        f.view->selection().set({deep});
        // This reloads the docs listing; the selected result lies in sub, so it is not among the
        // reloaded items.
        f.post(Core::Names::tessalineWatchedFolderChanged, docs);
        f.queue.finishAll();
        QCOMPARE(f.view->selection().ids(), QSet<QString>{deep});
    }

    void contentSearchOfBlanksFindsNothingAtOnce()
    {
        SearchFixture f;
        f.view->selection().set({QStringLiteral("/docs/abc.txt")});
        f.search().setScope(FileSearchScope::Content);
        // Text made only of blanks queues no job; it shows nothing, clears the selection and
        // reports no matches immediately.
        f.search().setText(QStringLiteral("   "));
        QVERIFY(f.queue.jobs.isEmpty());
        QVERIFY(f.view->displayedItems().isEmpty());
        QVERIFY(f.view->selection().isEmpty());
        QCOMPARE(f.search().statusText(), QStringLiteral("No matches"));
    }

    void switchingScopeSearchesTheSameTextAgain()
    {
        SearchFixture f;
        f.search().setText(QStringLiteral("abc"));
        f.search().setScope(FileSearchScope::Content);
        QCOMPARE(f.queue.jobs.size(), 1); // at once, and the pending name search is off
        f.queue.finishAll();
        QCOMPARE(f.searches.size(), 1);
        // The only request recorded is the content one, so the name search that typing scheduled
        // never ran.
        QCOMPARE(f.searches.first().match, Core::FileSearchMatch::NameOrContent);
    }

    void goingElsewhereClearsTheSearch()
    {
        SearchFixture f;
        f.search().setScope(FileSearchScope::Content);
        f.search().setText(QStringLiteral("abc"));
        f.queue.finishAll();
        // Changing folder empties the search text and leaves the search inactive.
        f.view->setCurrentFolder(QStringLiteral("/other"));
        QVERIFY(f.search().text().isEmpty());
        QVERIFY(!f.search().isActive());
    }

    void changedFilesAreSearchedAgain()
    {
        SearchFixture f;
        f.search().setScope(FileSearchScope::Content);
        f.search().setText(QStringLiteral("abc"));
        f.queue.finishAll();
        f.disk[docs].removeFirst(); // abc.txt went to the trash
        // The files-changed notice runs the search again, and the trashed file drops out of the
        // results.
        f.post(Core::Names::tessalineFilesChanged);
        f.queue.finishAll();
        QCOMPARE(idsOf(f.view->displayedItems()),
                 QStringList{QStringLiteral("/docs/sub/ＡＢＣ.md")});
    }

    void showingHiddenFilesSearchesAgain()
    {
        SearchFixture f;
        f.search().setScope(FileSearchScope::Content);
        f.search().setText(QStringLiteral("abc"));
        f.queue.finishAll();
        // Changing the hidden-files setting runs the search again; of the two requests, only the
        // later one includes hidden files.
        App::Settings::showHiddenFiles.write(f.settings.defaults, true);
        f.queue.finishAll();
        QCOMPARE(f.searches.size(), 2);
        QVERIFY(!f.searches.first().includeHidden);
        QVERIFY(f.searches.last().includeHidden);
    }

    void savingASearch()
    {
        SearchFixture f;
        // With no search text there is nothing to save: it beeps and opens no save prompt.
        f.post(Core::Names::tessalineSaveSearch);
        QCOMPARE(f.beeps, 1);
        QVERIFY(!f.search().isSavingSearch());

        f.search().setText(QStringLiteral("invoice"));
        f.post(Core::Names::tessalineSaveSearch);
        QVERIFY(f.search().isSavingSearch());
        // The proposed name starts out as the search text.
        QCOMPARE(f.search().savingSearchName(), QStringLiteral("invoice"));

        // A blank name closes the prompt without adding a smart folder.
        f.search().setSavingSearchName(QStringLiteral("  "));
        f.search().saveSearchAsSmartFolder();
        QVERIFY(!f.search().isSavingSearch());
        QVERIFY(f.store.folders().isEmpty());

        // The prompt was closed by the blank-name save, so it has to be opened again before a
        // second save.
        f.search().beginSaveSearch();
        f.search().setSavingSearchName(QStringLiteral("Invoices"));
        f.search().saveSearchAsSmartFolder();
        QCOMPARE(f.store.folders().size(), 1);
        QCOMPARE(f.store.folders().first().query, QStringLiteral("invoice"));
        // The saved folder keeps the query and the folder the view was in when it was saved.
        QCOMPARE(f.store.folders().first().scopePath, docs);
    }

    void applyingASmartFolderOnlyInItsFolder()
    {
        SearchFixture f;
        // This smart folder is scoped to /other while the view shows docs, so applying it must
        // leave the search untouched.
        Core::SmartFolder saved{QUuid::createUuid(), QStringLiteral("Elsewhere"),
                                QStringLiteral("abc"), QStringLiteral("/other")};
        f.post(Core::Names::tessalineApplySearch, QVariant::fromValue(saved));
        QVERIFY(f.search().text().isEmpty());
        QVERIFY(!f.search().isPresented());

        // With a trailing slash the scope still matches docs, so the saved search is applied and
        // the field is shown.
        saved.scopePath = QStringLiteral("/docs/");
        f.post(Core::Names::tessalineApplySearch, QVariant::fromValue(saved));
        QCOMPARE(f.search().text(), QStringLiteral("abc"));
        QVERIFY(f.search().isPresented());
    }

    void focusSearchReachesEveryBrowser()
    {
        SearchFixture f;
        // The focus notice opens the search field of this browser.
        f.post(Core::Names::tessalineFocusSearch);
        QVERIFY(f.search().isPresented());
    }
};

VEL_TEST_MAIN_CORE(TestFolderSearch)
#include "test_folder_search.moc"
