#include "browser/folder_search.h"
#include "browser/tab_history_rule.h"
#include "browser_fixture.h"
#include "core/file_sort_order_store.h"
#include "core/folder_watch_hub.h"
#include "core/notification_names.h"
#include "platform/fake_folder_events.h"

#include "testsupport/background_work.h"
#include "testsupport/test_main.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>

#include <cerrno>

using namespace BrowserTest;
using Browser::FileBrowserView;
using Browser::SelectionModel;

class TestFileBrowserView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void olderListingNeverReplacesANewerOne();
    void cacheMissShowsEmptyUntilTheListingArrives();
    void keptSelectionDropsDeletedItems();
    void aFolderThatKeepsChangingIsReadOnceAtATime();
    void aFolderMadeAgainKeepsUpdating();
    void relistingLendsWhatWasShownAndKeepsTheNewestOrder();
    void tagsOfALargeListingFollowIt_data();
    void tagsOfALargeListingFollowIt();
    void tagsOfALargeListingWaitForPendingPaints();
    void namesOfALargeFolderShowFirst_data();
    void namesOfALargeFolderShowFirst();
    void namesGiveWayToTheFullListing_data();
    void namesGiveWayToTheFullListing();
    void listedAheadReadsALargeFolderOnceBeforeItsPaint_data();
    void listedAheadReadsALargeFolderOnceBeforeItsPaint();
    void historyRule_data();
    void historyRule();
    void backAndForwardAreNotRecordedAgain();
    void boundCommandReachesOnlyItsWindow();
    void insertPathQuotesOrRefuses();
    void copyPathFallsBackToTheFolder();
    void firstClickOnADateSortsNewestFirst();
    void dropsGoWhereThePlaceSays();
};

// Two reloads in flight: the first one finishes last with what the folder held
// before. The newer listing stays shown and stays in the cache.
void TestFileBrowserView::olderListingNeverReplacesANewerOne()
{
    Fixture f;
    const QString docs = QStringLiteral("/docs");
    f.disk[docs] = {item(QStringLiteral("/docs/old"))};
    auto view = f.browser(docs, docs);
    view->reload(false);
    f.queue.work(0); // the first listing reads the old state
    f.disk[docs] = {item(QStringLiteral("/docs/new"))};
    view->reload(false);
    f.queue.finish(1);
    f.queue.finish(0);
    QCOMPARE(idsOf(view->listing().items()), QStringList{QStringLiteral("/docs/new")});
    QCOMPARE(idsOf(*f.cache.items(docs, false)), QStringList{QStringLiteral("/docs/new")});
    QCOMPARE(view->listing().freeSpace(), std::optional<qint64>(1000));
}

void TestFileBrowserView::cacheMissShowsEmptyUntilTheListingArrives()
{
    Fixture f;
    const QString a = QStringLiteral("/a");
    f.disk[a] = {item(QStringLiteral("/a/1")), item(QStringLiteral("/a/2"))};
    auto view = f.browser(a, a);
    view->reload(false);
    f.queue.finishAll();
    view->selection().set({QStringLiteral("/a/1")});
    view->setCurrentFolder(QStringLiteral("/b"));
    QVERIFY(view->listing().items().isEmpty());
    QVERIFY(view->selection().isEmpty());
    f.disk[QStringLiteral("/b")] = {item(QStringLiteral("/b/x"))};
    f.queue.finishAll();
    QCOMPARE(idsOf(view->listing().items()), QStringList{QStringLiteral("/b/x")});
    // Back to a folder seen before: its listing shows at once from the cache.
    view->setCurrentFolder(a);
    QCOMPARE(view->listing().items().size(), 2);
}

// The lister is lent what the browser showed of the folder (so untouched entries keep
// their tags unread); a listing sorted in the background under an order changed since
// shows in the newer order.
void TestFileBrowserView::relistingLendsWhatWasShownAndKeepsTheNewestOrder()
{
    Fixture f;
    const QString a = QStringLiteral("/a");
    f.disk[a] = {item(QStringLiteral("/a/a"), false, 1), item(QStringLiteral("/a/b"), false, 2)};
    QList<QStringList> lent;
    Browser::BrowserServices services = f.services();
    services.lister = [&](const QString &folder, bool, const QList<Core::FileItem> &previous) {
        lent << idsOf(previous);
        return f.disk.value(folder);
    };
    FileBrowserView view(f.tabContext(a, a), services);
    view.reload(false);
    f.queue.finishAll();
    const QStringList byName{QStringLiteral("/a/a"), QStringLiteral("/a/b")};
    QCOMPARE(idsOf(view.listing().items()), byName);
    view.reload(true);
    f.queue.work(0);
    view.listing().setSortOrder({Core::FileSortComparator{Core::FileSortColumn::Size, false}});
    f.queue.finishAll();
    QCOMPARE(lent, (QList<QStringList>{{}, byName}));
    QCOMPARE(idsOf(view.listing().items()),
             (QStringList{QStringLiteral("/a/b"), QStringLiteral("/a/a")}));
}

// A listing with many entries whose tags no earlier listing lends shows before those
// are read; the tags fill in afterwards, unless a newer listing came meanwhile. Few
// unknown tags are read before the listing shows.
void TestFileBrowserView::tagsOfALargeListingFollowIt_data()
{
    QTest::addColumn<qsizetype>("unknown");
    QTest::addColumn<bool>("supersede");
    QTest::addColumn<QList<int>>("tagsShownAfterEachJob");
    QTest::newRow("large") << qsizetype(5000) << false << QList<int>{0, 1};
    QTest::newRow("large, relisted meanwhile") << qsizetype(5000) << true << QList<int>{0, 0};
    QTest::newRow("small") << qsizetype(3) << false << QList<int>{1};
    QTest::newRow("all lent") << qsizetype(0) << false << QList<int>{0};
}

void TestFileBrowserView::tagsOfALargeListingFollowIt()
{
    QFETCH(qsizetype, unknown);
    QFETCH(bool, supersede);
    QFETCH(QList<int>, tagsShownAfterEachJob);
    Fixture f;
    const QString a = QStringLiteral("/a");
    f.disk[a] = {item(QStringLiteral("/a/1")), item(QStringLiteral("/a/2"))};
    Browser::BrowserServices services = f.services();
    QList<qsizetype> lent;
    services.listEntries = [&](const QString &folder, bool, const QList<Core::FileItem> &previous,
                               qsizetype &unread) {
        lent << previous.size();
        unread = unknown;
        return f.disk.value(folder);
    };
    services.readTags = [](QList<Core::FileItem> &items, const QList<Core::FileItem> &) {
        items[0] = items[0].withTagNames({QStringLiteral("Red")});
    };
    FileBrowserView view(f.tabContext(a, a), services);
    const auto tagsShown = [&] {
        return int(std::count_if(view.listing().items().cbegin(), view.listing().items().cend(),
                                 [](const Core::FileItem &i) { return !i.tagNames().isEmpty(); }));
    };
    view.reload(false);
    QList<int> shown;
    for (qsizetype job = 0; job < f.queue.jobs.size(); ++job) {
        f.queue.finish(job);
        shown << tagsShown();
        // A listing whose tags are still being read is neither cached nor lent from.
        const auto cached = f.cache.items(a, false);
        QCOMPARE(bool(cached), tagsShown() > 0 || unknown == 0);
        if (supersede && job == 0) {
            unknown = 0;
            view.reload(true);
        }
    }
    if (supersede) { // the newer listing's own job
        shown.removeLast();
        QCOMPARE(lent, (QList<qsizetype>{0, 0}));
    }
    QCOMPARE(shown, tagsShownAfterEachJob);
    QCOMPARE(view.listing().items().size(), 2);
}

// Given a way to wait for the paints asked for, the tag pass of a large listing starts
// after them, and not at all for a listing superseded meanwhile.
void TestFileBrowserView::tagsOfALargeListingWaitForPendingPaints()
{
    Fixture f;
    const QString a = QStringLiteral("/a");
    f.disk[a] = {item(QStringLiteral("/a/1"))};
    Browser::BrowserServices services = f.services();
    services.listEntries = [&](const QString &folder, bool, const QList<Core::FileItem> &,
                               qsizetype &unread) {
        unread = 5000;
        return f.disk.value(folder);
    };
    services.readTags = [](QList<Core::FileItem> &items, const QList<Core::FileItem> &) {
        items[0] = items[0].withTagNames({QStringLiteral("Red")});
    };
    QList<std::function<void()>> steps;
    services.afterPendingPaints = [&](QObject *, std::function<void()> step) {
        steps << std::move(step);
    };
    FileBrowserView view(f.tabContext(a, a), services);
    view.reload(false);
    f.queue.finish(0);
    QCOMPARE(steps.size(), 1);
    QCOMPARE(f.queue.jobs.size(), 1); // no tag pass yet
    steps.takeFirst()();
    QCOMPARE(f.queue.jobs.size(), 2);
    f.queue.finish(1);
    QCOMPARE(view.listing().items().first().tagNames(), QStringList{QStringLiteral("Red")});

    view.reload(true);
    f.queue.finish(2);
    QCOMPARE(steps.size(), 1);
    view.reload(true);
    steps.takeFirst()(); // the step of the superseded listing
    QCOMPARE(f.queue.jobs.size(), 4);
}

namespace {

bool namesOnly(const QList<Core::FileItem> &items)
{
    return !items.isEmpty() && items.first().statusKnown() && !items.last().statusKnown();
}

// A folder of `count` files, listed in full by the fixture and by name alone through
// services().listNames, whose records but the first rows' say their status is not read.
struct NamedFolder
{
    Fixture f;
    const QString folder = QStringLiteral("/big");
    QList<qsizetype> lent;  // how many records each full listing was lent
    bool lentNames = false; // a full listing was lent names whose status is not read
    int namesRead = 0;
    QList<std::function<void()>> afterPaints;
    Browser::BrowserServices services;

    explicit NamedFolder(qsizetype count)
    {
        for (qsizetype i = 0; i < count; ++i)
            f.disk[folder].append(
                item(folder + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0')), false, i));
        services = f.services();
        services.lister = [this](const QString &listed, bool,
                                 const QList<Core::FileItem> &previous) {
            lent << previous.size();
            lentNames = lentNames || namesOnly(previous);
            return f.disk.value(listed);
        };
        services.listNames = [this](const QString &listed, bool, const Core::FileSortOrder &order,
                                    qsizetype statusRows) {
            ++namesRead;
            QList<Core::FileItem> names = f.disk.value(listed);
            Core::sortFileItems(names, order);
            for (qsizetype i = statusRows; i < names.size(); ++i) {
                Core::FileItem::Fields fields = names[i].fields();
                fields.size = -1;
                fields.statusKnown = false;
                names[i] = Core::FileItem(fields);
            }
            return names;
        };
        services.afterPendingPaints = [this](QObject *, std::function<void()> step) {
            afterPaints << std::move(step);
        };
    }
};

// Whether the items are a names pass: the first rows complete, the others without status.

} // namespace

// Only a large folder not in the cache, shown in an order that needs no status, shows its
// names before its entries; the full listing follows the names pass.
void TestFileBrowserView::namesOfALargeFolderShowFirst_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<Core::FileSortColumn>("column");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("namesPass");
    QTest::addColumn<bool>("namesShown");
    QTest::newRow("large, by name")
        << qsizetype(1000) << Core::FileSortColumn::Name << false << true << true;
    QTest::newRow("large, by kind")
        << qsizetype(1000) << Core::FileSortColumn::Kind << false << true << true;
    QTest::newRow("large, by size")
        << qsizetype(1000) << Core::FileSortColumn::Size << false << false << false;
    QTest::newRow("large, by date")
        << qsizetype(1000) << Core::FileSortColumn::Modified << false << false << false;
    QTest::newRow("large, cached")
        << qsizetype(1000) << Core::FileSortColumn::Name << true << false << false;
    QTest::newRow("small") << qsizetype(999) << Core::FileSortColumn::Name << false << true
                           << false;
}

void TestFileBrowserView::namesOfALargeFolderShowFirst()
{
    QFETCH(qsizetype, count);
    QFETCH(Core::FileSortColumn, column);
    QFETCH(bool, cached);
    QFETCH(bool, namesPass);
    QFETCH(bool, namesShown);
    NamedFolder big(count);
    FileBrowserView view(big.f.tabContext(big.folder, big.folder), big.services);
    view.listing().setSortOrder({Core::FileSortComparator{column, true}});
    if (cached) {
        view.reload(false);
        big.f.queue.finishAll();
    }
    view.reload(false);
    QCOMPARE(big.f.queue.jobs.size(), 1);
    big.f.queue.finish(0);
    QCOMPARE(namesOnly(view.listing().items()), namesShown);
    if (namesPass) {
        QCOMPARE(view.listing().items().size(), namesShown ? count : 0);
        QCOMPARE(big.f.queue.jobs.size(), 2);
        big.f.queue.finish(1);
    }
    QCOMPARE(big.f.queue.jobs.size(), namesPass ? 2 : 1);
    QList<Core::FileItem> shown = view.listing().items();
    Core::sortFileItems(shown, Core::FileSortComparator{});
    QCOMPARE(shown, big.f.disk.value(big.folder));
}

// Listed ahead of the browser's first showing, while its window is made, a large folder
// is read once before the browser's first paint: its names with the first screen's
// statuses, in the browser's order. The full listing waits for that paint and the paints
// it asked for; the showing waits for the names instead of listing again.
void TestFileBrowserView::listedAheadReadsALargeFolderOnceBeforeItsPaint_data()
{
    QTest::addColumn<bool>("namesBeforePaint");
    QTest::newRow("names, then the paint") << true;
    QTest::newRow("the paint, then the names") << false;
}

void TestFileBrowserView::listedAheadReadsALargeFolderOnceBeforeItsPaint()
{
    QFETCH(bool, namesBeforePaint);
    NamedFolder big(1200);
    FileBrowserView view(big.f.tabContext(big.folder, big.folder), big.services);
    view.listing().setSortOrder({Core::FileSortComparator{Core::FileSortColumn::Name, false}});
    view.listAhead();
    view.appear();
    if (!namesBeforePaint)
        view.painted();
    big.f.queue.finishAll();
    QCOMPARE(big.namesRead, 1);
    QCOMPARE(big.lent.size(), 0);
    const QList<Core::FileItem> &names = view.listing().items();
    QCOMPARE(names.size(), 1200);
    QCOMPARE(names.first().name(), QStringLiteral("f01199"));
    QVERIFY(namesOnly(names));
    if (namesBeforePaint) {
        QVERIFY(big.afterPaints.isEmpty());
        view.painted();
    }
    QCOMPARE(big.afterPaints.size(), 1);
    QVERIFY(big.f.queue.jobs.isEmpty());
    big.afterPaints.takeFirst()();
    QCOMPARE(big.f.queue.jobs.size(), 1);
    big.f.queue.finishAll();
    QCOMPARE(big.lent.size(), 1);
    QCOMPARE(big.namesRead, 1);
    QVERIFY(std::all_of(view.listing().items().cbegin(), view.listing().items().cend(),
                        [](const Core::FileItem &i) { return i.statusKnown(); }));
    // A later paint starts nothing more.
    view.painted();
    QVERIFY(big.afterPaints.isEmpty());
    view.disappear();
}

// The full listing replaces the names, keeping what was selected; names that come after
// a newer reload are dropped, and so is the full listing they would have started. Names
// are never cached nor lent.
void TestFileBrowserView::namesGiveWayToTheFullListing_data()
{
    QTest::addColumn<QList<int>>("steps"); // the jobs finished in turn; -1: a relisting
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("selectionKept");
    QTest::addColumn<int>("shown"); // how often the items shown changed
    QTest::newRow("names, then full") << QList<int>{0, 1} << 2 << true << 2;
    QTest::newRow("names, relisted while the full is under way: once more after it")
        << QList<int>{0, -1, 1, 2} << 3 << true << 3;
    QTest::newRow("relisted before the names came") << QList<int>{-1, 0, 1} << 2 << false << 1;
}

void TestFileBrowserView::namesGiveWayToTheFullListing()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, jobs);
    QFETCH(bool, selectionKept);
    QFETCH(int, shown);
    NamedFolder big(1200);
    FileBrowserView view(big.f.tabContext(big.folder, big.folder), big.services);
    view.reload(false);
    const QString picked = big.folder + QStringLiteral("/f00007");
    QSignalSpy changes(&view, &FileBrowserView::itemsChanged);
    for (int step : steps) {
        if (step >= 0) {
            big.f.queue.finish(step);
        } else {
            view.selection().set({picked});
            view.reload(true);
        }
        QVERIFY(!big.f.cache.items(big.folder, false) ||
                !namesOnly(*big.f.cache.items(big.folder, false)));
        if (namesOnly(view.listing().items()))
            view.selection().set({picked});
    }
    QCOMPARE(big.f.queue.jobs.size(), jobs);
    QCOMPARE(view.listing().items(), big.f.disk.value(big.folder));
    QCOMPARE(*big.f.cache.items(big.folder, false), big.f.disk.value(big.folder));
    // No listing was lent the names shown.
    QVERIFY(!big.lentNames);
    QCOMPARE(view.selection().contains(picked), selectionKept);
    // The names at most once, then each full listing once.
    QCOMPARE(changes.size(), shown);
}

void TestFileBrowserView::keptSelectionDropsDeletedItems()
{
    Fixture f;
    const QString a = QStringLiteral("/a");
    f.disk[a] = {item(QStringLiteral("/a/1")), item(QStringLiteral("/a/2"))};
    auto view = f.browser(a, a);
    view->reload(false);
    f.queue.finishAll();
    view->selection().set({QStringLiteral("/a/1"), QStringLiteral("/a/2")});
    f.disk[a] = {item(QStringLiteral("/a/2"))};
    QSignalSpy changes(&view->selection(), &SelectionModel::changed);
    f.post(Core::Names::tessalineWatchedFolderChanged, QStringLiteral("/a"));
    f.queue.finishAll();
    QCOMPARE(view->selection().ids(), QSet<QString>{QStringLiteral("/a/2")});
    QCOMPARE(changes.size(), 1);
    // A report about another folder changes nothing.
    f.post(Core::Names::tessalineWatchedFolderChanged, QStringLiteral("/elsewhere"));
    QVERIFY(f.queue.jobs.isEmpty());
}

// A large move into a folder reports changes faster than the folder is read: each report
// while a reading is under way asks for one more reading, started once that one is shown.
void TestFileBrowserView::aFolderThatKeepsChangingIsReadOnceAtATime()
{
    Fixture f;
    const QString a = QStringLiteral("/a");
    f.disk[a] = {item(QStringLiteral("/a/1"))};
    auto view = f.browser(a, a);
    view->reload(false);
    f.queue.finishAll();

    const int before = f.listings;
    f.disk[a] = {item(QStringLiteral("/a/1")), item(QStringLiteral("/a/2"))};
    for (int report = 0; report < 3; ++report)
        f.post(Core::Names::tessalineWatchedFolderChanged, a);
    for (qsizetype job = 0; job < f.queue.jobs.size(); ++job)
        f.queue.work(job);
    QCOMPARE(f.listings - before, 1);
    // A change after that reading: it shows, then the one more reading shows the change.
    f.disk[a].append(item(QStringLiteral("/a/3")));
    f.post(Core::Names::tessalineWatchedFolderChanged, a);
    f.queue.finishAll();
    QCOMPARE(view->listing().items().size(), 3);
    QCOMPARE(f.listings - before, 2);
}

// The folder shown is removed and made again at its path: its watch ended with the
// removal, and the browser watches the new folder once it hears of the removal, so
// later changes still show. A reload (F5) watches it again too, when the folder was
// made only after the removal was reported.
void TestFileBrowserView::aFolderMadeAgainKeepsUpdating()
{
    Fixture f;
    Platform::FakeFolderEvents events;
    Core::FolderWatchHub hub(events);
    Browser::BrowserServices services = f.services();
    services.watchHub = &hub;
    const QString folder = QStringLiteral("/recr");
    f.disk[folder] = {item(QStringLiteral("/recr/old.txt"))};
    Browser::FileBrowserView view(f.tabContext(folder, folder), services);
    view.appear();
    f.queue.finishAll();
    VEL_TRY_VERIFY(events.watchOf(folder) > 0);

    f.disk[folder] = {item(QStringLiteral("/recr/new.txt"))};
    events.send(folder, {Platform::FolderChange::Kind::FolderRemoved,
                         Platform::FolderChange::Kind::WatchEnded});
    VEL_TRY_VERIFY(!f.queue.jobs.isEmpty());
    f.queue.finishAll();
    QCOMPARE(idsOf(view.listing().items()), QStringList{QStringLiteral("/recr/new.txt")});
    VEL_TRY_VERIFY(events.watchOf(folder) > 0);
    f.disk[folder].append(item(QStringLiteral("/recr/newer.txt")));
    events.send(folder, {Platform::FolderChange::Kind::Entries});
    VEL_TRY_VERIFY(!f.queue.jobs.isEmpty());
    f.queue.finishAll();
    QCOMPARE(view.listing().items().size(), 2);

    // Removed while nothing stands at its path: no watch can be had until a reload.
    events.refuse(folder, ENOENT);
    events.send(folder, {Platform::FolderChange::Kind::FolderRemoved,
                         Platform::FolderChange::Kind::WatchEnded});
    VEL_TRY_VERIFY(!f.queue.jobs.isEmpty());
    f.queue.finishAll();
    // The add tried after that listing is refused once its answer is in; a folder made
    // again before that answer would be seen only at the next reload.
    QVERIFY(TestSupport::waitForBackgroundWork());
    QCoreApplication::processEvents();
    QCOMPARE(events.watchOf(folder), -1);
    events.refuse(folder, 0);
    f.post(Core::Names::tessalineWatchedFolderChanged, folder);
    f.queue.finishAll();
    VEL_TRY_VERIFY(events.watchOf(folder) > 0);
}

void TestFileBrowserView::historyRule_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("sibling inside the root") << "/r/a"
                                             << "/r/b"
                                             << "/r" << true;
    QTest::newRow("up out of the root") << "/r/a"
                                        << "/"
                                        << "/r" << true;
    QTest::newRow("down outside the root") << "/x"
                                           << "/x/y"
                                           << "/r" << true;
    QTest::newRow("unrelated outside the root") << "/x/a"
                                                << "/y/b"
                                                << "/r" << false;
    QTest::newRow("from the root to an unrelated place") << "/r"
                                                         << "/y"
                                                         << "/r" << false;
    QTest::newRow("root / records everything") << "/x/a"
                                               << "/y/b"
                                               << "/" << true;
    QTest::newRow("a name that only starts alike") << "/rr/a"
                                                   << "/r/b"
                                                   << "/r" << false;
}

void TestFileBrowserView::historyRule()
{
    QFETCH(QString, previous);
    QFETCH(QString, next);
    QFETCH(QString, root);
    QFETCH(bool, recorded);
    QCOMPARE(Browser::historyStep(previous, next, root) == Browser::HistoryStep::Record, recorded);
}

void TestFileBrowserView::backAndForwardAreNotRecordedAgain()
{
    Fixture f;
    auto view = f.browser(QStringLiteral("/r"), QStringLiteral("/r"));
    view->setCurrentFolder(QStringLiteral("/r/a"));
    view->setCurrentFolder(QStringLiteral("/r/a/b"));
    QCOMPARE(f.historyOf(*view).back, (QStringList{QStringLiteral("/r"), QStringLiteral("/r/a")}));
    f.keyWindow = nullptr;
    f.post(Core::Names::tessalineBack);
    QCOMPARE(view->currentFolder(), QStringLiteral("/r/a"));
    QCOMPARE(f.historyOf(*view).back, QStringList{QStringLiteral("/r")});
    QCOMPARE(f.historyOf(*view).forward, QStringList{QStringLiteral("/r/a/b")});
    // An unrelated jump outside the root forgets both lists.
    view->setCurrentFolder(QStringLiteral("/elsewhere"));
    view->setCurrentFolder(QStringLiteral("/other"));
    QVERIFY(f.historyOf(*view).isEmpty());
    f.post(Core::Names::tessalineForward);
    QCOMPARE(f.beeps, 1);
}

// A command from the menu acts in the key window's browser; one that names a window
// acts in that window's browser only.
void TestFileBrowserView::boundCommandReachesOnlyItsWindow()
{
    Fixture f;
    // Windows, since only a window or a widget named by a command is its target.
    QWindow first, second;
    auto a = f.browser(QStringLiteral("/"), QStringLiteral("/a/b"));
    auto b = f.browser(QStringLiteral("/"), QStringLiteral("/c/d"));
    auto unshown = f.browser(QStringLiteral("/"), QStringLiteral("/e/f"));
    a->setWindow(&first);
    b->setWindow(&second);
    f.keyWindow = &first;
    f.post(Core::Names::tessalineGoUp);
    QCOMPARE(a->currentFolder(), QStringLiteral("/a"));
    QCOMPARE(b->currentFolder(), QStringLiteral("/c/d"));
    f.post(Core::Names::tessalineGoUp, QVariant::fromValue<QObject *>(&second));
    QCOMPARE(a->currentFolder(), QStringLiteral("/a"));
    QCOMPARE(b->currentFolder(), QStringLiteral("/c"));
    QCOMPARE(unshown->currentFolder(), QStringLiteral("/e/f"));
}

void TestFileBrowserView::insertPathQuotesOrRefuses()
{
    Fixture f;
    const QString tmp = QStringLiteral("/tmp");
    const QString quoted = QStringLiteral("/tmp/it's here.txt");
    const QString hostile = QStringLiteral("/tmp/x\n rm -rf ~");
    f.disk[tmp] = {item(quoted), item(hostile)};
    auto view = f.browser(tmp, tmp);
    view->reload(false);
    f.queue.finishAll();
    QStringList typed;
    QObject receiver;
    f.center.observe(Core::Names::tessalineSendTextToTerminal, &receiver,
                     [&](const Core::Notification &n) { typed.append(n.object.toString()); });
    view->selection().set({quoted});
    view->commands().insertPathsIntoTerminal();
    QCOMPARE(typed, QStringList{QStringLiteral("'/tmp/it'\\''s here.txt' ")});
    view->selection().set({quoted, hostile});
    view->commands().insertPathsIntoTerminal();
    QCOMPARE(typed.size(), 1);
    QCOMPARE(f.beeps, 1);
}

void TestFileBrowserView::copyPathFallsBackToTheFolder()
{
    Fixture f;
    const QString a = QStringLiteral("/a");
    f.disk[a] = {item(QStringLiteral("/a/c")), item(QStringLiteral("/a/a")),
                 item(QStringLiteral("/a/b"))};
    auto view = f.browser(a, a);
    view->reload(false);
    f.queue.finishAll();
    QCOMPARE(view->commands().copyPathsText(), a);
    view->selection().selectAll();
    QCOMPARE(view->commands().copyPathsText(), QStringLiteral("/a/a\n/a/b\n/a/c"));
}

void TestFileBrowserView::firstClickOnADateSortsNewestFirst()
{
    Fixture f;
    auto view = f.browser(QStringLiteral("/"), QStringLiteral("/"));
    using Core::FileSortColumn;
    view->listing().setSortOrder({{FileSortColumn::Modified, true}});
    QCOMPARE(view->listing().sortOrder().first().ascending, false);
    QCOMPARE(f.settings.defaults.text(QStringLiteral("fileSortColumn")),
             QStringLiteral("modified"));
    view->listing().setSortOrder({{FileSortColumn::Modified, true}});
    QCOMPARE(view->listing().sortOrder().first().ascending, true);
    QCOMPARE(Core::FileSortOrderStore::ascendingSetting.read(f.settings.defaults), true);
}

// Files dropped beside the rows go into the folder the place shows, onto a plain folder's
// row into that folder; beside search results, whose rows are many folders', nowhere.
void TestFileBrowserView::dropsGoWhereThePlaceSays()
{
    Fixture f;
    auto view = f.browser(QStringLiteral("/a"), QStringLiteral("/a"));
    const Core::FileItem sub = item(QStringLiteral("/a/sub"), true);
    const Core::FileItem file = item(QStringLiteral("/a/file"));
    QCOMPARE(view->dropFolder(nullptr, QStringLiteral("/a/")), QStringLiteral("/a"));
    QCOMPARE(view->dropFolder(&sub, QStringLiteral("/a")), QStringLiteral("/a/sub"));
    QCOMPARE(view->dropFolder(&file, QStringLiteral("/a")), QStringLiteral("/a"));
    view->search().setText(QStringLiteral("x"));
    QCOMPARE(view->dropFolder(nullptr, QStringLiteral("/a")), std::nullopt);
    QCOMPARE(view->dropFolder(&sub, QStringLiteral("/a")), QStringLiteral("/a/sub"));
}

VEL_TEST_MAIN_WITH(QGuiApplication, TestFileBrowserView)
#include "test_file_browser_view.moc"
