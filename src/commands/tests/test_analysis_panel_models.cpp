/*
 * Tests the folder-size and duplicate panel models against a queue driven by hand, so each test
 * decides when background work runs and in what order. Scanners and finders are lambdas that build
 * their answers in memory or record the roots and stop requests they see, so no disk is read. The
 * tests check that only the newest scan publishes, that replacing or destroying a model stops its
 * work, how bar widths and header texts are derived, and how duplicate reports are shown,
 * summarised, rescoped and pruned.
 */
#include "commands/duplicate_panel_model.h"
#include "commands/folder_size_panel_model.h"

#include "panel_test_queue.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <memory>

using namespace Qt::StringLiterals;
using namespace Commands;
using Core::FolderSizeEntry;

namespace {

// A scan of any folder that answers with one entry named after the folder.
FolderSizePanelModel::Scanner namingScanner()
{
    // Every folder gets one entry of size 10, added with true, named after the last path section:
    // "/f/second" gives "second".
    return [](const QString &folder, bool, std::stop_token) {
        FolderSizeEntry::Scan scan(folder);
        scan.add(folder.section(QLatin1Char('/'), -1).toUtf8(), true, 10);
        scan.sort();
        return scan;
    };
}

QStringList namesOf(const FolderSizeEntry::Scan &scan)
{
    QStringList names;
    for (const FolderSizeEntry &e : scan.entries())
        names.append(e.name);
    return names;
}

} // namespace

class TestAnalysisPanelModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyTheLatestScanPublishes_data();
    void onlyTheLatestScanPublishes();
    void aScanStopsWhenReplacedOrItsModelGoes();
    void barsAreDrawnAgainstTheLargest_data();
    void barsAreDrawnAgainstTheLargest();
    void headerAndRowMenu();
    void duplicateRowsShowPathsFromTheSearchedFolder();
    void duplicateSummaryCountsEveryCopy();
    void duplicateScanStartsInTheTabsFolder();
    void duplicateScopeChangeStopsTheScanAndStartsAnother();
    void aStopEndsTheReportOfAFinishedScan();
    void duplicateReportDropsFilesThatLeftTheDisk();
};

void TestAnalysisPanelModels::onlyTheLatestScanPublishes_data()
{
    QTest::addColumn<bool>("latestFinishesFirst");
    QTest::newRow("the earlier scan ends last") << true;
    QTest::newRow("the earlier scan ends first") << false;
}

// Walking quickly from one folder to the next: whichever scan ends first, the panel
// shows the later folder and stays busy until that one is measured.
void TestAnalysisPanelModels::onlyTheLatestScanPublishes()
{
    QFETCH(bool, latestFinishesFirst);
    PanelTest::Queue queue;
    FolderSizePanelModel model(namingScanner(), queue.runner());
    model.startScan(QStringLiteral("/f/first"), false);
    model.startScan(QStringLiteral("/f/second"), false);
    QVERIFY(model.isScanning());
    // Finishing job 1 runs the later scan and job 0 the earlier one. When the earlier finishes
    // first, its result is dropped, the results stay empty, and the model is still scanning for
    // the later one.
    queue.finish(latestFinishesFirst ? 1 : 0);
    QCOMPARE(model.isScanning(), !latestFinishesFirst);
    QCOMPARE(namesOf(model.results()),
             latestFinishesFirst ? QStringList{u"second"_s} : QStringList());
    queue.finish(latestFinishesFirst ? 0 : 1);
    QVERIFY(!model.isScanning());
    QCOMPARE(namesOf(model.results()), QStringList{u"second"_s});
    // The 10 is the single entry namingScanner adds for "second".
    QCOMPARE(model.total(), 10);
}

// Measuring a large folder goes on no longer than anyone waits for it: a new scan, or
// the panel going, stops the one under way.
void TestAnalysisPanelModels::aScanStopsWhenReplacedOrItsModelGoes()
{
    PanelTest::Queue queue;
    QList<bool> stopped;
    auto model = std::make_unique<FolderSizePanelModel>(
        [&](const QString &, bool, std::stop_token stop) {
            // Records whether the job's stop had been asked for at the moment its work runs.
            stopped.append(stop.stop_requested());
            return FolderSizeEntry::Scan{};
        },
        queue.runner());
    model->startScan(QStringLiteral("/f/first"), false);
    model->rescan();
    // The rescan's job is copied out now, so it can still be run after the model is gone.
    const PanelTest::Queue::Job latest = queue.jobs.last();
    // Job 0 is the first scan, run after rescan replaced it, so it sees a stop request. The kept
    // job runs after the model is destroyed and sees one as well, which gives two trues.
    queue.finish(0);
    model.reset();
    latest.work();
    QCOMPARE(stopped, (QList<bool>{true, true}));
}

void TestAnalysisPanelModels::barsAreDrawnAgainstTheLargest_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("scale");
    QTest::addColumn<double>("filled");
    // Columns are the size, the scale (the largest size) and the filled width of a 120-pixel bar:
    // 500 of 500 fills all 120, and 50 of 500 fills 12.
    QTest::newRow("the largest is full") << qint64(500) << qint64(500) << 120.0;
    QTest::newRow("a tenth") << qint64(50) << qint64(500) << 12.0;
    // One byte beside a gigabyte is proportionally far below a pixel, yet the bar is expected at 3
    // pixels, a visible minimum for any nonzero size.
    QTest::newRow("a byte beside a gigabyte shows a sliver")
        << qint64(1) << qint64(1000000000) << 3.0;
    // A zero size stays empty, and it still gives 0 when the scale is zero too.
    QTest::newRow("nothing is empty") << qint64(0) << qint64(500) << 0.0;
    QTest::newRow("all empty") << qint64(0) << qint64(0) << 0.0;
}

void TestAnalysisPanelModels::barsAreDrawnAgainstTheLargest()
{
    QFETCH(qint64, size);
    QFETCH(qint64, scale);
    QFETCH(double, filled);
    // barShare's share is turned into pixels by filledWidth, so the two are checked together.
    QCOMPARE(FolderSizePanelModel::filledWidth(FolderSizePanelModel::barShare(size, scale), 120),
             filled);
}

void TestAnalysisPanelModels::headerAndRowMenu()
{
    PanelTest::Queue queue;
    FolderSizePanelModel model(
        [](const QString &folder, bool, std::stop_token) {
            FolderSizeEntry::Scan scan(folder);
            scan.add("b", false, 0);
            scan.add("a", true, 1500000);
            scan.sort();
            return scan;
        },
        queue.runner());
    model.startScan(QStringLiteral("/home/me/Photos"), true);
    // The title and the Calculating status are there as soon as the scan starts, before any job
    // has run.
    QCOMPARE(model.title(), QStringLiteral("Size of “Photos”"));
    QCOMPARE(model.statusText(), QStringLiteral("Calculating…"));
    QVERIFY(!model.showsNothingToShow());
    queue.finishAll();
    // 1,500,000 bytes plus 0 shows as 1.5 MB, and both entries are counted, the empty one
    // included.
    QCOMPARE(model.statusText(), QStringLiteral("1.5 MB total, 2 items"));
    // The largest entry sets the bar scale.
    QCOMPARE(model.barScale(), 1500000);
    using Action = FolderSizePanelModel::EntryAction;
    // After sort, "a" is entry 0; its URL is the scanned folder joined with its name.
    QCOMPARE(model.results().entry(0).url, QUrl(u"file:///home/me/Photos/a"_s));
    // Only the entry added with true gets AnalyzeFolder; both entries get Reveal and CopyPath.
    QCOMPARE(FolderSizePanelModel::entryActions(model.results().entry(0)),
             (QList<Action>{Action::AnalyzeFolder, Action::Reveal, Action::CopyPath}));
    QCOMPARE(FolderSizePanelModel::entryActions(model.results().entry(1)),
             (QList<Action>{Action::Reveal, Action::CopyPath}));

    FolderSizePanelModel empty(
        [](const QString &, bool, std::stop_token) { return FolderSizeEntry::Scan{}; },
        queue.runner());
    // An empty scan of the root: the title shows "/", the totals are zero, the empty message
    // shows, and barScale is 1, not 0.
    empty.startScan(QStringLiteral("/"), false);
    queue.finishAll();
    QCOMPARE(empty.title(), QStringLiteral("Size of “/”"));
    QCOMPARE(empty.statusText(), QStringLiteral("0 bytes total, 0 items"));
    QVERIFY(empty.showsNothingToShow());
    QCOMPARE(empty.barScale(), 1);
}

void TestAnalysisPanelModels::duplicateRowsShowPathsFromTheSearchedFolder()
{
    const QList<Core::DuplicateGroup> groups{
        {QStringLiteral("k1"), 5, {QStringLiteral("/home/me/a.txt"), QStringLiteral("/srv/b.txt")}},
        {QStringLiteral("k2"),
         2,
         {QStringLiteral("/home/me/x/c"), QStringLiteral("/home/me/x/d")}}};
    // Each row is written as its group index, a colon and its display path.
    const auto display = [&](const QString &root) {
        QStringList shown;
        for (const DuplicateRow &row : DuplicatePanelModel::rowsOf(groups, root))
            shown.append(QString::number(row.group) + QLatin1Char(':') + row.displayPath);
        return shown;
    };
    // With root "/", only the leading slash is removed from each path.
    QCOMPARE(display(QStringLiteral("/")), (QStringList{u"0:home/me/a.txt"_s, u"0:srv/b.txt"_s,
                                                        u"1:home/me/x/c"_s, u"1:home/me/x/d"_s}));
    // With "/home/me/", paths under it lose that prefix, while /srv/b.txt, which lies outside it,
    // shows as b.txt.
    QCOMPARE(display(QStringLiteral("/home/me/")),
             (QStringList{u"0:a.txt"_s, u"0:b.txt"_s, u"1:x/c"_s, u"1:x/d"_s}));
}

void TestAnalysisPanelModels::duplicateSummaryCountsEveryCopy()
{
    QCOMPARE(DuplicatePanelModel::summaryOf({}), QStringLiteral("No duplicates found"));
    // Three copies of a 1,000,000-byte file count as 3 duplicate files, and two copies' worth, 2.0
    // MB, counts as wasted.
    QCOMPARE(DuplicatePanelModel::summaryOf({{u"k"_s, 1000000, {u"/a"_s, u"/b"_s, u"/c"_s}}}),
             QStringLiteral("1 group, 3 duplicate files (2.0 MB wasted)"));
}

void TestAnalysisPanelModels::duplicateScanStartsInTheTabsFolder()
{
    PanelTest::Queue queue;
    QStringList roots;
    DuplicatePanelModel model(
        QStringLiteral("/home/me/Music"),
        [&](const QString &root, bool, std::stop_token) {
            roots.append(root);
            return QList<Core::DuplicateGroup>{};
        },
        queue.runner());
    // The scope title names the tab's folder by its last section.
    QCOMPARE(model.scopeTitle(), QStringLiteral("In “Music”"));
    QVERIFY(!model.searchesWholeComputer());
    model.startScan(false);
    queue.finishAll();
    QCOMPARE(roots, QStringList{u"/home/me/Music"_s});
    QCOMPARE(model.summary(), std::optional<QString>(QStringLiteral("No duplicates found")));
    // The whole computer is one choice away, and an idle panel starts on it at once.
    model.setSearchesWholeComputer(true, false);
    QVERIFY(model.isScanning());
    QCOMPARE(model.summary(), std::nullopt);
    queue.finishAll();
    QCOMPARE(roots, (QStringList{u"/home/me/Music"_s, u"/"_s}));
}

// A scan of the whole computer need not be waited for to look at one folder: the new
// scope's scan starts, the one under way is told to stop, and only the new one reports.
void TestAnalysisPanelModels::duplicateScopeChangeStopsTheScanAndStartsAnother()
{
    PanelTest::Queue queue;
    QList<std::pair<QString, bool>> calls; // the root, and whether its stop was asked for
    const auto finder = [&](const QString &root, bool, std::stop_token stop) {
        calls.append({root, stop.stop_requested()});
        if (stop.stop_requested())
            return QList<Core::DuplicateGroup>{};
        return QList<Core::DuplicateGroup>{{u"k"_s, 5, {root + u"/a"_s, root + u"/b"_s}}};
    };
    auto model = std::make_unique<DuplicatePanelModel>(u"/home/me/Music"_s, finder, queue.runner());
    // Two scope changes queue two jobs: job 0 for "/", asked to stop by the second change, and job
    // 1 for the music folder.
    model->setSearchesWholeComputer(true, false);
    QVERIFY(model->isScanning());
    model->setSearchesWholeComputer(false, false);
    QVERIFY(model->isScanning());
    // The stopped scan's result neither ends the scanning state nor adds rows.
    queue.finish(0);
    QVERIFY(model->isScanning());
    QVERIFY(model->rows().isEmpty());
    queue.finish(1);
    QVERIFY(!model->isScanning());
    QCOMPARE(model->rows().size(), 2);
    // Display paths are relative to the searched root, so "/home/me/Music/a" shows as "a".
    QCOMPARE(model->rows().first().displayPath, u"a"_s);
    QCOMPARE(calls,
             (QList<std::pair<QString, bool>>{{u"/"_s, true}, {u"/home/me/Music"_s, false}}));

    // A tab closed during a scan stops it.
    model->startScan(false);
    // The job is copied before the model goes, so its work can still be run and can see the stop.
    const PanelTest::Queue::Job running = queue.jobs.last();
    model.reset();
    running.work();
    QCOMPARE(calls.last(), (std::pair<QString, bool>{u"/home/me/Music"_s, true}));
}

// The finder's groups in hand, every copy's facts are still read from the disk; a quit or
// a new scan coming meanwhile ends that too, at the next copy.
void TestAnalysisPanelModels::aStopEndsTheReportOfAFinishedScan()
{
    PanelTest::Queue queue;
    QList<Core::DuplicateGroup> groups;
    // A thousand two-copy groups, so a report that read every copy would make 2000 reads.
    for (int i = 0; i < 1000; ++i)
        groups.append({QString::number(i), 5, {u"/m/%1/a"_s.arg(i), u"/m/%1/b"_s.arg(i)}});
    int reads = 0;
    std::function<void()> stopNow;
    auto model = std::make_unique<DuplicatePanelModel>(
        u"/m"_s, [&](const QString &, bool, std::stop_token) { return groups; }, queue.runner(),
        [&](const QString &) {
            if (++reads == 10)
                stopNow();
            return Core::FileItem();
        });
    model->startScan(false);
    const PanelTest::Queue::Job running = queue.jobs.last();
    // Assigned only after the job is taken out, because it destroys the model that the job's work
    // reports for.
    stopNow = [&] { model.reset(); };
    running.work();
    // Exactly 10 reads: the read that asked for the stop was the last one, far short of 2000.
    QCOMPARE(reads, 10);
}

// The report's rows are the browser's items, named by their path from the folder
// searched; once a copy is trashed it leaves, and a group with one file left goes.
void TestAnalysisPanelModels::duplicateReportDropsFilesThatLeftTheDisk()
{
    PanelTest::Queue queue;
    const auto finder = [](const QString &, bool, std::stop_token) {
        return QList<Core::DuplicateGroup>{{u"k1"_s, 5, {u"/m/a"_s, u"/m/b"_s, u"/m/c"_s}},
                                           {u"k2"_s, 3, {u"/m/x/d"_s, u"/m/x/e"_s}},
                                           {u"k3"_s, 2, {u"/m/f"_s, u"/m/g"_s}}};
    };
    DuplicatePanelModel model(u"/m"_s, finder, queue.runner());
    model.startScan(false);
    queue.finishAll();
    // Three groups of 3, 2 and 2 copies give seven items.
    QCOMPARE(model.items().size(), 7);
    QCOMPARE(model.items().at(3).path(), u"/m/x/d"_s);
    // An item's name is its path from /m, while its file name is only the last section.
    QCOMPARE(model.items().at(3).name(), u"x/d"_s);
    QCOMPARE(model.items().at(3).fileName(), u"d"_s);

    QSignalSpy changed(&model, &DuplicatePanelModel::changed);
    // Losing /m/b leaves group k1 with a and c; losing /m/x/e leaves k2 with one file, so that
    // group goes and k3 becomes group 1.
    const QSet<QString> gone{u"/m/b"_s, u"/m/x/e"_s};
    // The predicate tells whether a path is still present; the pruning is completed through the
    // queue, hence finishAll.
    model.dropMissing([gone](const QString &path) { return !gone.contains(path); });
    queue.finishAll();
    QCOMPARE(changed.size(), 1);
    QStringList shown;
    for (const DuplicateRow &row : model.rows())
        shown.append(QString::number(row.group) + u':' + row.displayPath);
    QCOMPARE(shown, (QStringList{u"0:a"_s, u"0:c"_s, u"1:f"_s, u"1:g"_s}));
    // Waste is the size times the copies beyond the first: 5×(2−1) + 2×(2−1) = 7 bytes over 4
    // files.
    QCOMPARE(model.summary(),
             std::optional<QString>(u"2 groups, 4 duplicate files (7 bytes wasted)"_s));

    // Nothing gone: nothing changes. A scan started meanwhile has the last word.
    model.dropMissing([](const QString &) { return true; });
    queue.finishAll();
    // With no path missing, no further changed signal is emitted.
    QCOMPARE(changed.size(), 1);
    // A prune that would drop every file is queued before a new scan; the scan's seven rows are
    // what remain.
    model.dropMissing([](const QString &) { return false; });
    model.startScan(false);
    queue.finishAll();
    QCOMPARE(model.rows().size(), 7);
}

VEL_TEST_MAIN_CORE(TestAnalysisPanelModels)
#include "test_analysis_panel_models.moc"
