#include "commands/duplicate_panel_model.h"
#include "commands/folder_size_panel_model.h"

#include "panel_test_queue.h"
#include "testsupport/test_main.h"

using namespace Qt::StringLiterals;
using namespace Commands;
using Core::FolderSizeEntry;

namespace {

FolderSizeEntry entry(const QString &name, qint64 size, bool folder = false)
{
    FolderSizeEntry e;
    e.id = QStringLiteral("/f/") + name;
    e.name = name;
    e.size = size;
    e.isDirectory = folder;
    return e;
}

// A scan of any folder that answers with one entry named after the folder.
FolderSizePanelModel::Scanner namingScanner()
{
    return [](const QString &folder, bool) {
        FolderSizeEntry::Scan scan;
        scan.entries = {entry(folder.section(QLatin1Char('/'), -1), 10, true)};
        scan.total = 10;
        return scan;
    };
}

QStringList namesOf(const QList<FolderSizeEntry> &entries)
{
    QStringList names;
    for (const FolderSizeEntry &e : entries)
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
    void barsAreDrawnAgainstTheLargest_data();
    void barsAreDrawnAgainstTheLargest();
    void headerAndRowMenu();
    void duplicateRowsShowPathsFromTheSearchedFolder();
    void duplicateSummaryCountsEveryCopy();
    void duplicateScopeSwitchesOnlyWhileIdle();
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
    queue.finish(latestFinishesFirst ? 1 : 0);
    QCOMPARE(model.isScanning(), !latestFinishesFirst);
    QCOMPARE(namesOf(model.results()),
             latestFinishesFirst ? QStringList{u"second"_s} : QStringList());
    queue.finish(latestFinishesFirst ? 0 : 1);
    QVERIFY(!model.isScanning());
    QCOMPARE(namesOf(model.results()), QStringList{u"second"_s});
    QCOMPARE(model.total(), 10);
}

void TestAnalysisPanelModels::barsAreDrawnAgainstTheLargest_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("scale");
    QTest::addColumn<double>("filled");
    QTest::newRow("the largest is full") << qint64(500) << qint64(500) << 120.0;
    QTest::newRow("a tenth") << qint64(50) << qint64(500) << 12.0;
    QTest::newRow("a byte beside a gigabyte shows a sliver")
        << qint64(1) << qint64(1000000000) << 3.0;
    QTest::newRow("nothing is empty") << qint64(0) << qint64(500) << 0.0;
    QTest::newRow("all empty") << qint64(0) << qint64(0) << 0.0;
}

void TestAnalysisPanelModels::barsAreDrawnAgainstTheLargest()
{
    QFETCH(qint64, size);
    QFETCH(qint64, scale);
    QFETCH(double, filled);
    QCOMPARE(FolderSizePanelModel::filledWidth(FolderSizePanelModel::barShare(size, scale), 120),
             filled);
}

void TestAnalysisPanelModels::headerAndRowMenu()
{
    PanelTest::Queue queue;
    FolderSizePanelModel model(
        [](const QString &, bool) {
            return FolderSizeEntry::Scan{{entry(u"a"_s, 1500000, true), entry(u"b"_s, 0)}, 1500000};
        },
        queue.runner());
    model.startScan(QStringLiteral("/home/me/Photos"), true);
    QCOMPARE(model.title(), QStringLiteral("Size of “Photos”"));
    QCOMPARE(model.statusText(), QStringLiteral("Calculating…"));
    QVERIFY(!model.showsNothingToShow());
    queue.finishAll();
    QCOMPARE(model.statusText(), QStringLiteral("1.5 MB total, 2 items"));
    QCOMPARE(model.barScale(), 1500000);
    using Action = FolderSizePanelModel::EntryAction;
    QCOMPARE(FolderSizePanelModel::entryActions(model.results().at(0)),
             (QList<Action>{Action::AnalyzeFolder, Action::Reveal, Action::CopyPath}));
    QCOMPARE(FolderSizePanelModel::entryActions(model.results().at(1)),
             (QList<Action>{Action::Reveal, Action::CopyPath}));

    FolderSizePanelModel empty([](const QString &, bool) { return FolderSizeEntry::Scan{}; },
                               queue.runner());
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
    const auto display = [&](const QString &root) {
        QStringList shown;
        for (const DuplicateRow &row : DuplicatePanelModel::rowsOf(groups, root))
            shown.append(QString::number(row.group) + QLatin1Char(':') + row.displayPath);
        return shown;
    };
    QCOMPARE(display(QStringLiteral("/")), (QStringList{u"0:home/me/a.txt"_s, u"0:srv/b.txt"_s,
                                                        u"1:home/me/x/c"_s, u"1:home/me/x/d"_s}));
    QCOMPARE(display(QStringLiteral("/home/me/")),
             (QStringList{u"0:a.txt"_s, u"0:b.txt"_s, u"1:x/c"_s, u"1:x/d"_s}));
}

void TestAnalysisPanelModels::duplicateSummaryCountsEveryCopy()
{
    QCOMPARE(DuplicatePanelModel::summaryOf({}), QStringLiteral("No duplicates found"));
    QCOMPARE(DuplicatePanelModel::summaryOf({{u"k"_s, 1000000, {u"/a"_s, u"/b"_s, u"/c"_s}}}),
             QStringLiteral("1 groups, 3 duplicate files (2.0 MB wasted)"));
}

void TestAnalysisPanelModels::duplicateScopeSwitchesOnlyWhileIdle()
{
    PanelTest::Queue queue;
    QStringList roots;
    DuplicatePanelModel model(
        QStringLiteral("/home/me/Music"),
        [&](const QString &root, bool) {
            roots.append(root);
            return QList<Core::DuplicateGroup>{};
        },
        queue.runner());
    QCOMPARE(model.scopeTitle(), QStringLiteral("In “Music”"));
    model.startScan(false);
    model.setSearchesWholeComputer(false, false);
    QVERIFY(model.searchesWholeComputer());
    queue.finishAll();
    QCOMPARE(model.summary(), std::optional<QString>(QStringLiteral("No duplicates found")));
    model.setSearchesWholeComputer(false, false);
    QVERIFY(model.isScanning());
    QCOMPARE(model.summary(), std::nullopt);
    queue.finishAll();
    QCOMPARE(roots, (QStringList{u"/"_s, u"/home/me/Music"_s}));
}

VEL_TEST_MAIN_CORE(TestAnalysisPanelModels)
#include "test_analysis_panel_models.moc"
