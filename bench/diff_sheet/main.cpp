// The comparison sheet over two one-line JSON files of 5 MB, 20 MB and 250 MiB (the
// line diff takes files up to 256 MiB), which differ in a few values, so the sheet shows
// one removed and one added line as long as the files. Each run is a whole process that
// opens the sheet offscreen (or on the display QT_QPA_PLATFORM names), waits for the
// diff, scrolls the lines sideways and down, resizes the sheet, drags a selection,
// copies it and closes the sheet, while a 5 ms timer on the main thread measures the
// longest gap between its ticks in each step, and the most processor time the main
// thread spent between two ticks. Prints those, and the process's peak memory while the
// sheet shows the lines beside its memory before the sheet opened and beside the size of
// the two files, then after the copy, which makes a text as long as the selection; a
// pair of files of a few bytes first tells what the sheet takes whatever it shows.
//
// Usage: bench_diff_sheet [rounds]

#include "../support/bench_measure.h"
#include "../support/bench_rounds.h"

#include "browser/browser_services.h"
#include "platform/file_system.h"
#include "tools/comparison_model.h"
#include "tools/comparison_presenter.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <array>
#include <cstdio>
#include <optional>

namespace {

enum Step
{
    Open,
    Scroll,
    Resize,
    Select,
    Copy,
    Close,
    StepCount
};
const char *const stepNames[StepCount] = {"open", "scroll", "resize", "select", "copy", "close"};

// A one-line JSON array of records, `bytes` long or a record more; `changed` alters the
// score of every 997th record.
void writeJson(const QString &path, qint64 bytes, bool changed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    QByteArray chunk = "[";
    qint64 written = 0;
    for (qint64 n = 0; written + chunk.size() < bytes; ++n) {
        const qint64 score = n * 7 % 1000 + (changed && n % 997 == 0 ? 1 : 0);
        chunk += "{\"id\":" + QByteArray::number(n) + ",\"name\":\"user " + QByteArray::number(n) +
                 "\",\"名前\":\"山田 " + QByteArray::number(n % 500) +
                 "\",\"score\":" + QByteArray::number(score) +
                 ",\"tags\":[\"alpha\",\"beta\"],\"active\":true},";
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    chunk += "{}]";
    file.write(chunk);
}

// The longest gap between ticks of a 5 ms timer on the main thread, per step, and the
// most processor time the main thread spent between two ticks: on a busy machine a gap
// can also be time the thread waited for a processor.
class GapMeter
{
public:
    GapMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(5);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = Bench::threadCpuNanoseconds();
            m_longest[m_step] = std::max(m_longest[m_step], now - m_last);
            m_busiest[m_step] = std::max(m_busiest[m_step], cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = Bench::threadCpuNanoseconds();
        m_ticker.start();
    }

    void setStep(Step step) { m_step = step; }
    double longestMs(Step step) const { return double(m_longest[step]) / 1e6; }
    double busiestMs(Step step) const { return double(m_busiest[step]) / 1e6; }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    Step m_step = Open;
    std::array<qint64, StepCount> m_longest{};
    std::array<qint64, StepCount> m_busiest{};
};

// Lets the event loop run for `ms`, the ticks going on meanwhile.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

long peakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void drag(QWidget *viewport, QPoint from, QPoint to)
{
    const auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i) {
        send(QEvent::MouseMove, from + (to - from) * i / 10, Qt::LeftButton);
        settle(10);
    }
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// One run in this process: prints the longest gap and the most processor time between
// ticks of each step, the compare time, the peak memory and the peak before the sheet
// opened (KiB).
int runSheet(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget host;
    host.resize(1000, 800);
    host.show();
    settle(100);
    const long before = peakKiB();

    GapMeter gaps;
    auto *model = new Tools::ComparisonModel(
        {QUuid::createUuid(), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])});
    QPointer<QDialog> sheet = Tools::makeComparisonSheet(model, &host);
    QElapsedTimer comparing;
    comparing.start();
    const std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    Tools::startComparison(model, *fileSystem, &Browser::runOnWorker);
    sheet->open();
    while (model->isLoading())
        settle(10);
    const double compareMs = double(comparing.nsecsElapsed()) / 1e6;
    settle(200);
    auto *view = sheet->findChild<QAbstractScrollArea *>(QStringLiteral("diffLines"));
    if (!view || !view->isVisible())
        return 2;

    gaps.setStep(Scroll);
    QScrollBar *across = view->horizontalScrollBar();
    for (int i = 0; i <= 40; ++i) {
        across->setValue(int(qint64(across->maximum()) * i / 40));
        settle(20);
    }
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    settle(20);
    across->setValue(across->maximum() / 3);
    view->verticalScrollBar()->setValue(0);
    settle(20);

    gaps.setStep(Resize);
    for (const QSize size : {QSize(900, 700), QSize(640, 480), QSize(1400, 950), QSize(760, 560)}) {
        sheet->resize(size);
        settle(50);
    }

    gaps.setStep(Select);
    drag(view->viewport(), QPoint(60, 12), QPoint(500, 30));
    settle(50);

    const long showing = peakKiB();

    // The selection runs from the first line into the second: nearly all of both files.
    gaps.setStep(Copy);
    bool copied = false;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                     [&] { copied = true; });
    QKeyEvent copyKey(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(view, &copyKey);
    while (!copied)
        settle(10);
    settle(50);

    gaps.setStep(Close);
    sheet->reject();
    // No event loop of the application runs here, so the sheet's deferred deletion is
    // asked for; it still happens on the main thread, between ticks.
    while (sheet) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle(10);
    }
    // The lines are let go on a worker meanwhile.
    settle(2000);

    for (int step = 0; step < StepCount; ++step)
        std::printf("%.1f %.1f ", gaps.longestMs(Step(step)), gaps.busiestMs(Step(step)));
    std::printf("%.1f %ld %ld %ld\n", compareMs, showing, peakKiB(), before);
    return 0;
}

struct Figures
{
    std::array<std::vector<double>, StepCount> gaps;
    std::array<std::vector<double>, StepCount> busy;
    std::vector<double> compareMs;
    std::vector<double> showingMiB;
    std::vector<double> peakMiB;
    std::vector<double> beforeMiB;
};

// Runs the sheet over a pair of `bytes` each and prints its figures; returns the memory
// the sheet took (MiB). `ownMiB` is what the sheet takes over two files of a few bytes,
// none for such a pair itself.
double measure(const char *label, qint64 bytes, const QString &folder, int rounds,
               std::optional<double> ownMiB)
{
    const QString left = folder + QStringLiteral("/left.json");
    const QString right = folder + QStringLiteral("/right.json");
    writeJson(left, bytes, false);
    writeJson(right, bytes, true);
    const double filesMiB = double(QFile(left).size() + QFile(right).size()) / (1 << 20);
    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        const Bench::ProcessRun run = Bench::runProcess(
            QCoreApplication::applicationFilePath(), {QStringLiteral("sheet"), left, right}, true);
        const QList<QByteArray> fields = run.output.trimmed().split(' ');
        if (run.status != 0 || fields.size() != 2 * StepCount + 4) {
            std::printf("%s: the sheet run failed (status %d)\n", label, run.status);
            return 0;
        }
        for (int step = 0; step < StepCount; ++step) {
            figures.gaps[size_t(step)].push_back(fields[2 * step].toDouble());
            figures.busy[size_t(step)].push_back(fields[2 * step + 1].toDouble());
        }
        figures.compareMs.push_back(fields[2 * StepCount].toDouble());
        figures.showingMiB.push_back(fields[2 * StepCount + 1].toDouble() / 1024);
        figures.peakMiB.push_back(fields[2 * StepCount + 2].toDouble() / 1024);
        figures.beforeMiB.push_back(fields[2 * StepCount + 3].toDouble() / 1024);
    }
    std::printf("%s: two files of %.1f MiB together\n", label, filesMiB);
    std::printf("  ms, min / median / max of %d runs: longest gap between 5 ms ticks; most "
                "main-thread processor time between two ticks\n",
                rounds);
    for (int step = 0; step < StepCount; ++step) {
        const Bench::Spread gap = Bench::spreadOf(figures.gaps[size_t(step)]);
        const Bench::Spread busy = Bench::spreadOf(figures.busy[size_t(step)]);
        std::printf("    %-7s gap %6.1f / %6.1f / %6.1f   busy %6.1f / %6.1f / %6.1f\n",
                    stepNames[step], gap.min, gap.median, gap.max, busy.min, busy.median, busy.max);
    }
    const Bench::Spread compare = Bench::spreadOf(figures.compareMs);
    const Bench::Spread showing = Bench::spreadOf(figures.showingMiB);
    const Bench::Spread peak = Bench::spreadOf(figures.peakMiB);
    const Bench::Spread before = Bench::spreadOf(figures.beforeMiB);
    std::printf("  diff shown after %.0f ms (median), computed off the main thread\n",
                compare.median);
    const double sheetMiB = showing.max - before.median;
    std::printf("  peak memory while showing %.0f MiB (largest run), %.0f MiB before the sheet "
                "opened: the sheet took %.0f MiB",
                showing.max, before.median, sheetMiB);
    if (ownMiB)
        std::printf(", %.2f x the files; less its own %.0f MiB, %.2f x\n", sheetMiB / filesMiB,
                    *ownMiB, (sheetMiB - *ownMiB) / filesMiB);
    else
        std::printf(", its own cost beside files of a few bytes\n");
    std::printf("  peak memory after copying the selection %.0f MiB\n", peak.max);
    QFile::remove(left);
    QFile::remove(right);
    return sheetMiB;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "sheet") == 0)
        return runSheet(argc, argv);
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const Bench::LoadSpan load;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    std::printf("each run a whole process; the sheet shown offscreen unless QT_QPA_PLATFORM "
                "says otherwise\n");
    const double own = measure("100-byte one-line JSON", 100, dir.path(), rounds, std::nullopt);
    measure("5 MB one-line JSON", 5000000, dir.path(), rounds, own);
    measure("20 MB one-line JSON", 20000000, dir.path(), rounds, own);
    measure("250 MiB one-line JSON", qint64(250) << 20, dir.path(), rounds, own);
    std::printf("%d processor(s) as given, not pinned; %s\n", Bench::processorsNow(),
                load.text().constData());
    return 0;
}
