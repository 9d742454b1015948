#pragma once

// What the child programs of the start-up and opening benchmarks share: an application
// that, once the painting it waits for is done, prints the monotonic clock, its
// processor time and its peak memory on one line and ends at once (what comes after is
// no part of the start). readPaintReport reads that line in the parent.

#include "bench_rounds.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace Bench {

class PaintReportingApplication : public QApplication
{
public:
    // `done` tells, after a widget painted, whether the wait is over.
    PaintReportingApplication(int &argc, char **argv, std::function<bool(QObject *)> done)
        : QApplication(argc, argv), m_done(std::move(done))
    {
        // A start that never paints what is waited for ends here rather than holding
        // up the benchmark; the parent counts it as failed.
        ::alarm(60);
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool paint = event->type() == QEvent::Paint;
        const bool handled = QApplication::notify(receiver, event);
        if (paint && m_done(receiver))
            report();
        return handled;
    }

private:
    [[noreturn]] static void report()
    {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        timespec cpu{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("%lld %.3f %ld\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                    double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6, usage.ru_maxrss);
        std::fflush(stdout);
        ::_exit(0);
    }

    std::function<bool(QObject *)> m_done;
};

// Whether `receiver` is the viewport of a file list showing at least `rows` rows.
inline bool isListShowing(QObject *receiver, int rows)
{
    auto *view = qobject_cast<QAbstractItemView *>(receiver ? receiver->parent() : nullptr);
    return view && view->viewport() == receiver && view->model() &&
           view->model()->rowCount() >= rows;
}

// What a child printed when its painting was done, measured from its exec.
struct PaintReport
{
    double wallMs = 0;
    double cpuMs = 0;
    double peakMiB = 0;
    bool ok = false;
};

inline PaintReport readPaintReport(const ProcessRun &run)
{
    const QList<QByteArray> fields = run.output.trimmed().split(' ');
    PaintReport report;
    if (run.status != 0 || fields.size() != 3)
        return report;
    report.wallMs = double(fields[0].toLongLong() - run.startedAtNs) / 1e6;
    report.cpuMs = fields[1].toDouble();
    report.peakMiB = fields[2].toDouble() / 1024.0;
    report.ok = true;
    return report;
}

} // namespace Bench
