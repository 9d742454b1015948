// Velmora's own start-up (the steps of its main) on the folder its command line names,
// with a timer that ticks every 5 ms on the main thread: the longest gap between two
// ticks is the longest the window kept the user waiting. The opening is over once the
// list shows BENCH_HUGE_ROWS rows and nothing has run in the background for a while
// (every entry read, with its tags). Then what a user does in such a folder, each step
// over once the background is idle again: a click on a row, Select All, sorting by size
// and back by name, each other view mode and back to the list, and, when BENCH_HUGE_DROP
// is set, a drop of that many of the listed files (their URLs, as another program's drag
// carries them) onto the folder row named by BENCH_HUGE_DROP_ONTO, until they have moved
// and the folder is listed again (BENCH_HUGE_STEPS may name the steps to take). Prints
// one line per step: its name, the milliseconds
// from the start to the window's first paint (0 after the opening), to the rows shown
// and to the end of the step, the longest pause, when it ended, the number of pauses
// over 16 and over 100 ms, the peak memory, and the longest main-thread processor time
// of one event (which, unlike a pause, other programs on a busy machine cannot add to).

#include "../support/bench_event_timing.h"
#include "browser/file_browser_view.h"
#include "core/file_drop_planner.h"
#include "core/user_defaults.h"
#include "core/work.h"
#include "platform/services.h"
#include "window/application.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

// The gaps between the ticks of a 5 ms timer on the main thread.
class PauseMeter : public QObject
{
public:
    explicit PauseMeter(const QElapsedTimer &clock) : m_clock(clock)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &PauseMeter::tick);
        m_timer.start();
        m_last = m_clock.nsecsElapsed();
    }

    // Starts a phase afresh.
    void reset()
    {
        longestEvent = 0;
        m_longest = 0;
        m_longestEnd = 0;
        m_over16 = 0;
        m_over100 = 0;
        m_last = m_clock.nsecsElapsed();
    }

    // A pause is the time between two ticks beyond the 5 ms the timer waits.
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestEndMs() const { return double(m_longestEnd) / 1e6; }
    int over16() const { return m_over16; }
    int over100() const { return m_over100; }
    // Told by the application after each event.
    qint64 longestEvent = 0;

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 pause = std::max<qint64>(0, now - m_last - 5000000);
        m_last = now;
        if (pause > 16000000)
            ++m_over16;
        if (pause > 100000000)
            ++m_over100;
        if (pause > m_longest) {
            m_longest = pause;
            m_longestEnd = now;
        }
    }

    const QElapsedTimer &m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnd = 0;
    int m_over16 = 0;
    int m_over100 = 0;
};

// Notes the first paint of any window.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(const QElapsedTimer &clock) : m_clock(clock) {}
    double ms = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (ms == 0 && event->type() == QEvent::Paint && watched->isWidgetType())
            ms = double(m_clock.nsecsElapsed()) / 1e6;
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

double peakMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QTableView *fileList()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *table = top->findChild<QTableView *>(QStringLiteral("fileListTable")))
            if (table->isVisible())
                return table;
    return nullptr;
}

// The browser of the window (the benchmark opens one, with one tab).
Browser::FileBrowserView *browser()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *view = top->findChild<Browser::FileBrowserView *>())
            return view;
    return nullptr;
}

// Calls `done` once the list shows `rows` rows (when given) and the background work
// has stayed idle for half a second; `shown` once the rows are first there.
class Settling : public QObject
{
public:
    Settling(int rows, std::function<void()> shown, std::function<void()> done)
        : m_rows(rows), m_shown(std::move(shown)), m_done(std::move(done))
    {
        connect(&m_timer, &QTimer::timeout, this, &Settling::check);
        m_timer.start(50);
    }

private:
    void check()
    {
        QTableView *table = m_rows < 0 ? nullptr : fileList();
        const bool rowsIn = m_rows < 0 || (table && table->model()->rowCount() == m_rows);
        if (rowsIn && m_shown)
            std::exchange(m_shown, nullptr)();
        const bool idle = !Core::Work::shared().busy();
        m_idleChecks = rowsIn && idle ? m_idleChecks + 1 : 0;
        if (m_idleChecks == 10) {
            m_timer.stop();
            m_done();
        }
    }

    int m_rows;
    std::function<void()> m_shown;
    std::function<void()> m_done;
    QTimer m_timer;
    int m_idleChecks = 0;
};

void report(const char *phase, double painted, double shown, double end, const PauseMeter &meter)
{
    std::printf("%s %.1f %.1f %.1f %.1f %.1f %d %d %.1f %.1f\n", phase, painted, shown, end,
                meter.longestMs(), meter.longestEndMs(), meter.over16(), meter.over100(), peakMiB(),
                double(meter.longestEvent) / 1e6);
    std::fflush(stdout);
}

// A drag of the first `count` listed files, as file URLs, to the row of `onto`: made
// before the step's pauses are measured, as the other program makes it.
struct PreparedDrag
{
    std::unique_ptr<QMimeData> mime;
    QPoint at;
};

void prepareDrag(PreparedDrag &drag, int count, const QString &onto)
{
    QTableView *table = fileList();
    const QList<Core::FileItem> &items = browser()->listing().items();
    QList<QUrl> urls;
    int row = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].name() == onto)
            row = i;
        else if (urls.size() < count && !items[i].isDirectory())
            urls.append(QUrl::fromLocalFile(items[i].path()));
    }
    if (row < 0) {
        std::printf("no row %s to drop onto\n", qPrintable(onto));
        return;
    }
    table->scrollTo(table->model()->index(row, 0));
    drag.at = table->visualRect(table->model()->index(row, 0)).center();
    drag.mime = std::make_unique<QMimeData>();
    drag.mime->setUrls(urls);
}

// Drops the prepared drag onto its row, as a drag from another program that allows a
// copy or a move.
void dropFiles(QTableView *table, const std::shared_ptr<PreparedDrag> &drag)
{
    if (!drag->mime)
        return;
    QMimeData *mime = drag->mime.get();
    const QPoint at = drag->at;
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, allowed, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &enter);
    // The pointer rests on the row, moving a little, as a hand does, for half a second at
    // least and until what the drop would do is worked out (a person waits for the mark).
    auto moves = std::make_shared<int>(0);
    auto *hover = new QTimer(table);
    QObject::connect(hover, &QTimer::timeout, table, [=] {
        QDragMoveEvent move(at + QPoint(*moves % 2, 0), allowed, mime, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &move);
        const auto planners = table->window()->findChildren<Core::FileDropPlanner *>();
        const bool working =
            std::any_of(planners.cbegin(), planners.cend(),
                        [](const Core::FileDropPlanner *p) { return p->isWorking(); });
        if (++*moves < 25 || working)
            return;
        hover->deleteLater();
        QDropEvent drop(QPointF(at), allowed, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &drop);
        if (!drop.isAccepted())
            std::printf("the drop was refused\n");
        // Dropping the drag's URLs is no part of the window's work.
        std::thread([held = std::move(drag->mime)] {}).detach();
    });
    hover->start(20);
}

} // namespace

// The steps after the opening, one after another, each once the background is idle.
class Steps
{
public:
    struct Step
    {
        const char *name;
        std::function<void()> run;
        int rowsAfter = -1;                 // the list's rows once the step is over; -1: any
        std::function<void()> prepare = {}; // done before the pauses are measured
    };

    Steps(const QElapsedTimer &clock, PauseMeter &meter, QList<Step> steps)
        : m_clock(clock), m_meter(meter), m_steps(std::move(steps))
    {
    }

    void next()
    {
        if (m_steps.isEmpty())
            return QCoreApplication::exit(0);
        const Step step = m_steps.takeFirst();
        if (step.prepare)
            step.prepare();
        // The step begins with an event of its own, which the preparing is no part of.
        QTimer::singleShot(0, [this, step] { begin(step); });
    }

private:
    void begin(const Step &step)
    {
        m_meter.reset();
        const qint64 start = m_clock.nsecsElapsed();
        m_shown = 0;
        step.run();
        m_settling = std::make_unique<Settling>(
            step.rowsAfter,
            [this, start] { m_shown = double(m_clock.nsecsElapsed() - start) / 1e6; },
            [this, start, name = step.name] {
                report(name, 0, m_shown, double(m_clock.nsecsElapsed() - start) / 1e6, m_meter);
                QTimer::singleShot(0, [this] { next(); });
            });
    }

    const QElapsedTimer &m_clock;
    PauseMeter &m_meter;
    QList<Step> m_steps;
    std::unique_ptr<Settling> m_settling;
    double m_shown = 0;
};

void setViewMode(Browser::FileBrowserView &view, const char *mode)
{
    view.defaults().setValue(QStringLiteral("viewMode"), QString::fromLatin1(mode));
}

QList<Steps::Step> userSteps(int rows, int dropCount, const QString &onto)
{
    const auto view = [] { return browser(); };
    QList<Steps::Step> steps{
        {"click",
         [] {
             QTableView *table = fileList();
             table->selectionModel()->select(table->model()->index(20, 0),
                                             QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
         }},
        {"select-all", [view] { view()->selection().selectAll(); }},
        {"sort-size",
         [view] {
             view()->listing().setSortOrder({{Core::FileSortColumn::Size, false}});
         }},
        {"sort-name",
         [view] {
             view()->listing().setSortOrder({{Core::FileSortColumn::Name, true}});
         }},
        {"icons", [view] { setViewMode(*view(), "icon"); }},
        {"columns", [view] { setViewMode(*view(), "column"); }},
        {"gallery", [view] { setViewMode(*view(), "gallery"); }},
        {"list", [view] { setViewMode(*view(), "list"); }, rows},
    };
    if (dropCount > 0) {
        auto drag = std::make_shared<PreparedDrag>();
        steps.append({"drop", [drag] { dropFiles(fileList(), drag); }, rows - dropCount,
                      [drag, dropCount, onto] { prepareDrag(*drag, dropCount, onto); }});
    }
    // BENCH_HUGE_STEPS names the steps to take, for profiling one of them.
    const QStringList chosen =
        qEnvironmentVariable("BENCH_HUGE_STEPS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!chosen.isEmpty())
        steps.removeIf(
            [&](const Steps::Step &step) { return !chosen.contains(QLatin1String(step.name)); });
    return steps;
}

int main(int argc, char **argv)
{
    const int rows = qEnvironmentVariableIntValue("BENCH_HUGE_ROWS");
    const int dropCount = qEnvironmentVariableIntValue("BENCH_HUGE_DROP");
    const QString onto = qEnvironmentVariable("BENCH_HUGE_DROP_ONTO");
    QElapsedTimer clock;
    clock.start();
    Window::Application::prepareProcess();
    Bench::EventTimingApplication app(argc, argv);
    // A start that never settles ends here rather than holding up the benchmark.
    ::alarm(600);
    FirstPaint firstPaint(clock);
    app.installEventFilter(&firstPaint);
    PauseMeter meter(clock);
    app.eventTimed = [&meter](QEvent::Type, qint64 nanoseconds) {
        meter.longestEvent = std::max(meter.longestEvent, nanoseconds);
    };
    Window::Application velmora(Platform::makeDesktopServices([](std::function<void()> job) {
                                    (void)Core::Work::shared().run(Core::WorkShare::cpu(),
                                                                   std::move(job));
                                }),
                                Core::UserDefaults::standard());
    velmora.start(QCoreApplication::arguments());

    double shownMs = 0;
    Steps steps(clock, meter, userSteps(rows, dropCount, onto));
    Settling opening(
        rows, [&] { shownMs = double(clock.nsecsElapsed()) / 1e6; },
        [&] {
            report("open", firstPaint.ms, shownMs, double(clock.nsecsElapsed()) / 1e6, meter);
            steps.next();
        });
    return QApplication::exec();
}
