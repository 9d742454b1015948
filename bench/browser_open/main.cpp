// Opens a folder of 100,000 files (every tenth with a colour tag) in the browser's list
// view, offscreen, from a cold listing cache until the sorted rows are painted. While it
// opens, and on until the tags have been read and shown, a 1 ms timer on the main
// thread measures the longest stretch during which the event loop did not run (the
// longest stall a user would feel). On a busy machine that stretch also holds time the
// scheduler gave to other programs, so the longest piece of main-thread work
// (processor time of one event, which no other program can add to) is printed beside
// it. Then, as whole processes in alternating rounds, a program that opens the folder
// in the browser (from its exec to the rows painted) against `ls -l` of the folder
// (from its exec to its exit).
// Usage: bench_browser_open [files] [pairs]
//        bench_browser_open --child FOLDER ROWS   (the opening program)

#include "../support/bench_event_timing.h"
#include "../support/bench_folder.h"
#include "../support/bench_measure.h"
#include "../support/bench_paint_report.h"
#include "../support/bench_rounds.h"
#include "../support/bench_work.h"
#include "browser/browser_services.h"
#include "browser/browser_widget.h"
#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "core/file_list_cache.h"
#include "core/file_tags.h"
#include "core/notification_center.h"
#include "core/selection_store.h"
#include "core/user_defaults.h"
#include "platform/extended_attributes.h"
#include "platform/file_system.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int defaultCount = 100000;
constexpr int rounds = 3;

struct Opening
{
    double milliseconds = 0;
    double longestStall = 0;
    double longestEvent = 0;
    double selectAll = 0;
    double selectAllProcessor = 0;
};

// Keeps the longest main-thread time of one event.
class TimedApplication : public Bench::EventTimingApplication
{
public:
    TimedApplication(int &argc, char **argv) : EventTimingApplication(argc, argv)
    {
        eventTimed = [this](QEvent::Type, qint64 nanoseconds) {
            longestEvent = std::max(longestEvent, nanoseconds);
        };
    }

    qint64 longestEvent = 0;
};

// Ends the loop at the first paint of the table that shows every row.
class PaintWatch : public QObject
{
public:
    PaintWatch(QTableView *table, int rows, QEventLoop &loop)
        : m_table(table), m_rows(rows), m_loop(loop)
    {
        table->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_table->model()->rowCount() == m_rows)
            QTimer::singleShot(0, &m_loop, [this] { m_loop.quit(); });
        return false;
    }

private:
    QTableView *m_table;
    int m_rows;
    QEventLoop &m_loop;
};

// The browser's services over the machine's disk, as the application hands them.
Browser::BrowserServices overTheDisk(Platform::FileSystem &fileSystem,
                                     Platform::ExtendedAttributes &attributes)
{
    Browser::BrowserServices services;
    services.fileSystem = &fileSystem;
    services.attributes = &attributes;
    Browser::setDiskReaders(services, fileSystem, attributes, {});
    services.clock = &std::chrono::steady_clock::now;
    services.runInBackground = &Browser::runOnWorker;
    services.git = Browser::processGitRunner();
    services.gitCache = std::make_shared<Browser::GitStatusCache>();
    return services;
}

Opening openOnce(TimedApplication &app, const QString &folder, int rows,
                 const QString &settingsFile)
{
    const auto fileSystem = Platform::makeLocalFileSystem();
    const auto attributes = Platform::makeLinuxExtendedAttributes();
    Core::NotificationCenter center;
    Core::UserDefaults defaults(settingsFile);
    Core::FileListCache cache;
    Core::FileSelectionStore selection; // as the application's browsers publish to
    Browser::BrowserServices services = overTheDisk(*fileSystem, *attributes);
    services.center = &center;
    services.defaults = &defaults;
    services.cache = &cache;
    services.selectionStore = &selection;
    Browser::BrowserContext context;
    context.root.path = folder;
    context.currentFolder = [folder] { return folder; };

    app.longestEvent = 0;
    const qint64 cpuAtStart = Bench::threadCpuNanoseconds();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    ticker.start();

    std::unique_ptr<QWidget> browser(Browser::Ui::makeBrowserWidget(context, services));
    browser->resize(1100, 760);
    auto *table = browser->findChild<QTableView *>();
    QEventLoop loop;
    PaintWatch watch(table, rows, loop);
    browser->show();
    // Building and showing the widgets happens outside any event: it counts as one.
    app.longestEvent = std::max(app.longestEvent, Bench::threadCpuNanoseconds() - cpuAtStart);
    loop.exec();
    Opening opening;
    opening.milliseconds = double(clock.nsecsElapsed()) / 1e6;
    // The tags follow the shown rows; the stalls count until they are shown too.
    QEventLoop tagsLoop;
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, [&] {
        if (!Core::Work::shared().busy())
            tagsLoop.quit();
    });
    idle.start(20);
    tagsLoop.exec();
    longest = std::max(longest, clock.nsecsElapsed() - lastTick);
    opening.longestStall = double(longest) / 1e6;
    opening.longestEvent = double(app.longestEvent) / 1e6;
    // Select All of every row, until the table shows them selected.
    auto *view = browser->findChild<Browser::FileBrowserView *>();
    QElapsedTimer selecting;
    selecting.start();
    const qint64 selectingCpu = Bench::threadCpuNanoseconds();
    view->selection().selectAll();
    QCoreApplication::processEvents();
    opening.selectAll = double(selecting.nsecsElapsed()) / 1e6;
    opening.selectAllProcessor = double(Bench::threadCpuNanoseconds() - selectingCpu) / 1e6;
    if (table->selectionModel()->selectedRows().size() != rows)
        std::printf("  select all left rows unselected\n");
    // Listings still running read the file system services made above.
    browser.reset();
    Bench::waitForWork();
    return opening;
}

// The opening as a program of its own: the browser on `folder`, ending at the paint
// of its rows.
int openAsChild(int argc, char **argv)
{
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int rows = atoi(argv[3]);
    QApplication::setStyle(QStringLiteral("Fusion"));
    Bench::PaintReportingApplication app(
        argc, argv, [rows](QObject *receiver) { return Bench::isListShowing(receiver, rows); });
    QTemporaryDir settings;
    const auto fileSystem = Platform::makeLocalFileSystem();
    const auto attributes = Platform::makeLinuxExtendedAttributes();
    Core::NotificationCenter center;
    Core::UserDefaults defaults(settings.filePath(QStringLiteral("settings.json")));
    Core::FileListCache cache;
    Browser::BrowserServices services = overTheDisk(*fileSystem, *attributes);
    services.center = &center;
    services.defaults = &defaults;
    services.cache = &cache;
    Browser::BrowserContext context;
    context.root.path = folder;
    context.currentFolder = [folder] { return folder; };
    std::unique_ptr<QWidget> browser(Browser::Ui::makeBrowserWidget(context, services));
    browser->resize(1100, 760);
    browser->show();
    return QApplication::exec();
}

// Alternating rounds of the opening program and `ls -l`, each from its exec.
void compareWithLs(const QString &folder, int rows, int pairs)
{
    std::vector<Bench::PaintReport> opens;
    const Bench::Pairs times = Bench::alternate(
        pairs,
        [&] {
            opens.push_back(Bench::readPaintReport(Bench::runProcess(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), folder, QString::number(rows)}, true)));
            return opens.back().wallMs;
        },
        [&] {
            return Bench::runProcess(QStringLiteral("ls"), {QStringLiteral("-l"), folder}).wallMs;
        });
    const bool failed = std::any_of(opens.cbegin(), opens.cend(),
                                    [](const Bench::PaintReport &r) { return !r.ok; });
    std::printf("whole processes, %zu alternating pairs%s: opening program %.1f ms (exec to rows "
                "painted), ls -l %.1f ms (exec to exit)\n",
                times.a.size(), failed ? " (some openings failed)" : "",
                Bench::spreadOf(times.a).median, Bench::spreadOf(times.b).median);
    std::printf("  opening / ls -l per round: %s\n", Bench::spreadText(times.ratio()).constData());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 3 && qstrcmp(argv[1], "--child") == 0)
        return openAsChild(argc, argv);
    Bench::startSpawner();
    QApplication::setStyle(QStringLiteral("Fusion"));
    TimedApplication app(argc, argv);
    const Bench::LoadSpan load;
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : defaultCount;
    const int pairs = argc > 2 ? std::max(1, atoi(argv[2])) : Bench::minimumPairs;
    QTemporaryDir dir;
    QTemporaryDir settings;
    const QString folder = dir.filePath(QStringLiteral("files"));
    QDir().mkdir(folder);
    std::printf("creating %d files...\n", count);
    Bench::fillFolder(folder, count);
    {
        const auto attributes = Platform::makeLinuxExtendedAttributes();
        Core::FileTags tags(*attributes);
        const QStringList names = QDir(folder).entryList(QDir::Files);
        for (qsizetype i = 0; i < names.size(); i += 10)
            (void)tags.setTags({QStringLiteral("Red\n6")}, folder + QLatin1Char('/') + names[i]);
    }

    // What every window of the process needs once (the style, the fonts, the symbols)
    // is made while the application starts and shows its first window, before any
    // folder is opened: a browser of an empty folder stands for that.
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QDir().mkdir(empty);
    (void)openOnce(app, empty, 0, settings.filePath(QStringLiteral("settings.json")));

    // Every opening starts with an empty listing cache; the folder itself is in the
    // page cache for every contender after the first round.
    std::vector<double> openMs;
    double worstStall = 0;
    double worstEvent = 0;
    double worstSelectAll = 0;
    double worstSelectAllProcessor = 0;
    for (int i = 0; i < rounds; ++i) {
        const Opening opening =
            openOnce(app, folder, count, settings.filePath(QStringLiteral("settings.json")));
        openMs.push_back(opening.milliseconds);
        worstStall = std::max(worstStall, opening.longestStall);
        worstEvent = std::max(worstEvent, opening.longestEvent);
        worstSelectAll = std::max(worstSelectAll, opening.selectAll);
        worstSelectAllProcessor = std::max(worstSelectAllProcessor, opening.selectAllProcessor);
        std::printf("  round %d: open %.1f ms, longest main-thread stall %.1f ms, longest "
                    "main-thread event %.1f ms of processor time\n",
                    i + 1, opening.milliseconds, opening.longestStall, opening.longestEvent);
    }
    std::printf("velmora open in process (list view, sorted, painted): %8.1f ms (median of %d; "
                "min / median / max %s)\n",
                Bench::spreadOf(openMs).median, rounds,
                Bench::spreadText(Bench::spreadOf(openMs), 1).constData());
    std::printf("longest main-thread stall:                 %8.1f ms   (goal < 50)\n", worstStall);
    std::printf("longest main-thread event (processor):     %8.1f ms\n", worstEvent);
    std::printf("select all (slowest round):                %8.1f ms   (goal < 50)\n",
                worstSelectAll);
    std::printf("select all, main-thread processor time:    %8.1f ms\n", worstSelectAllProcessor);
    compareWithLs(folder, count, pairs);
    std::printf("%d processor(s) as given, not pinned; %s\n", Bench::processorsNow(),
                load.text().constData());
    return 0;
}
