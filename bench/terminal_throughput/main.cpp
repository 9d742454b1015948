// Output throughput of the terminal, compared as whole processes doing the same work on
// both sides, in alternating rounds (A, B, A, B ...), reporting the per-round ratio:
// `cat` of the file on a pseudo-terminal read by our emulator (this program started
// again in its "--cat" mode) against the same `cat` inside a detached tmux session of
// the same size and history limit. Skipped when tmux is not installed.
//
// Three outputs of the given size: mixed text, colour-dense text and Japanese text, at
// 80 x 24. First, the memory one scroll-back line of 70 characters takes. Prints ratios
// and sizes; no pass or fail.
//
// Usage: bench_terminal_throughput [--megabytes N] [--pairs N]
//        bench_terminal_throughput --feed FILE: only feeds the file to the emulator in
//        one process, in the pieces a pseudo-terminal hands over, for profiling one run
//        by hand (valgrind, perf) or comparing two builds.
//        bench_terminal_throughput --write FOLDER [--megabytes N]: only writes the three
//        outputs to files in FOLDER, named after them, for --feed.

#include "../support/bench_rounds.h"
#include "../support/bench_terminal_output.h"
#include "platform/pseudo_terminal.h"
#include "terminal/emulator.h"
#include "terminal/shell_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QTextStream out(stdout);

constexpr int columns = 80;
constexpr int rows = 24;
constexpr int scrollbackLimit = 10000;
// A pseudo-terminal hands over output in pieces of about this size.
constexpr qsizetype readSize = 4096;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs A and B in turns and prints the ratio A / B of each round as min, median, max.
void compare(const QString &label, int pairs, const std::function<qint64()> &a,
             const std::function<qint64()> &b)
{
    std::vector<double> ratios;
    std::vector<double> aTimes;
    std::vector<double> bTimes;
    for (int pair = 0; pair < pairs; ++pair) {
        const qint64 first = a();
        const qint64 second = b();
        if (first <= 0 || second <= 0) {
            out << label << QStringLiteral(": a run failed\n");
            return;
        }
        aTimes.push_back(double(first) / 1e6);
        bTimes.push_back(double(second) / 1e6);
        ratios.push_back(double(first) / double(second));
    }
    out << QStringLiteral("%1: median %2 ms against %3 ms; ratio per round min %4, median %5, "
                          "max %6   (goal: at most 1.00)\n")
               .arg(label)
               .arg(median(aTimes), 0, 'f', 0)
               .arg(median(bTimes), 0, 'f', 0)
               .arg(*std::min_element(ratios.begin(), ratios.end()), 0, 'f', 2)
               .arg(median(ratios), 0, 'f', 2)
               .arg(*std::max_element(ratios.begin(), ratios.end()), 0, 'f', 2);
    out.flush();
}

qint64 timeEmulator(const QByteArray &bytes)
{
    Terminal::Emulator emulator(columns, rows);
    emulator.setScrollbackLimit(scrollbackLimit);
    QElapsedTimer timer;
    timer.start();
    for (qsizetype offset = 0; offset < bytes.size(); offset += readSize) {
        emulator.feed(
            QByteArrayView(bytes).sliced(offset, std::min(readSize, bytes.size() - offset)));
        // The view takes the damage after every read.
        (void)emulator.takeDamage();
    }
    return timer.nsecsElapsed();
}

// "--cat FILE": cat the file on a pseudo-terminal into our emulator, until cat ends.
int catIntoEmulator(const QString &file)
{
    Terminal::ShellSession session(Platform::makePseudoTerminal(), columns, rows);
    session.emulator().setScrollbackLimit(scrollbackLimit);
    QObject::connect(&session.terminal(), &Platform::PseudoTerminal::exited,
                     QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    session.onOutput = [&session] { (void)session.emulator().takeDamage(); };
    Platform::PseudoTerminalStart start;
    start.program = QStringLiteral("/bin/cat");
    start.argumentZero = QStringLiteral("cat");
    start.arguments = {file};
    if (session.start(start) != 0)
        return 1;
    return QCoreApplication::exec();
}

qint64 timeProcess(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10 * 60 * 1000) || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed();
}

qint64 timeTmux(const QString &tmux, const QString &config, const QString &file)
{
    const QString socket =
        QStringLiteral("velmora-bench-%1").arg(QCoreApplication::applicationPid());
    const QString command =
        QStringLiteral("cat '%1'; tmux -L %2 wait-for -S done").arg(file, socket);
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(tmux, {QStringLiteral("-L"), socket, QStringLiteral("-f"), config,
                             QStringLiteral("new-session"), QStringLiteral("-d"),
                             QStringLiteral("-x"), QString::number(columns), QStringLiteral("-y"),
                             QString::number(rows), command});
    QProcess::execute(
        tmux, {QStringLiteral("-L"), socket, QStringLiteral("wait-for"), QStringLiteral("done")});
    const qint64 elapsed = timer.nsecsElapsed();
    // The server has usually ended with its one session; this only makes sure.
    QProcess cleanup;
    cleanup.start(tmux, {QStringLiteral("-L"), socket, QStringLiteral("kill-server")});
    cleanup.waitForFinished();
    return elapsed;
}

void measureScrollbackMemory()
{
    const Bench::ScrollbackCost cost = Bench::measureScrollbackCost(columns, rows);
    out << QStringLiteral("scroll-back of %1 lines of 70 characters: %2 bytes a line packed, "
                          "%3 bytes a line of resident memory\n")
               .arg(cost.lines)
               .arg(cost.packedBytesPerLine, 0, 'f', 0)
               .arg(cost.residentBytesPerLine, 0, 'f', 0);
}

// Each output in a file of its own, named after it, for --feed.
bool writeOutputs(const QString &folder, qsizetype bytes)
{
    for (const auto &[name, generator] : Bench::terminalOutputs()) {
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".txt"));
        const QByteArray data = Bench::fillOutput(bytes, generator);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const Bench::LoadSpan load;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--cat"))
        return catIntoEmulator(arguments.at(2));
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--feed")) {
        QFile file(arguments.at(2));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        out << QStringLiteral("%1 ms\n").arg(double(timeEmulator(file.readAll())) / 1e6, 0, 'f', 0);
        return 0;
    }
    const auto option = [&](const QString &name, int fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
    };
    const qsizetype bytes = qsizetype(option(QStringLiteral("--megabytes"), 50)) * 1000 * 1000;
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--write"))
        return writeOutputs(arguments.at(2), bytes) ? 0 : 1;
    const int pairs = std::max(option(QStringLiteral("--pairs"), 5), 1);
    const QString tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("tmux.conf"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("set -g history-limit " + QByteArray::number(scrollbackLimit) + "\n");
    }

    // First, while the process holds nothing else that freed memory could be reused from.
    measureScrollbackMemory();
    const auto outputs = Bench::terminalOutputs();
    out << QStringLiteral("What is measured: the terminal's emulator alone (parser, screen, "
                          "scroll-back, damage), without the terminal widget: nothing is laid "
                          "out or painted, on either side, and tmux runs detached with no client "
                          "drawing; not the whole application.\n");
    out << QStringLiteral("%1 MB of each output at %2x%3, read in %4-byte pieces, %5 pairs of "
                          "rounds\n")
               .arg(bytes / 1000 / 1000)
               .arg(columns)
               .arg(rows)
               .arg(readSize)
               .arg(pairs);
    for (const auto &[name, generator] : outputs) {
        const QByteArray data = Bench::fillOutput(bytes, generator);
        if (tmux.isEmpty()) {
            out << name
                << QStringLiteral(", cat into the emulator / in detached tmux: tmux is not "
                                  "installed\n");
            continue;
        }
        const QString file = folder.filePath(name + QStringLiteral(".txt"));
        QFile written(file);
        if (!written.open(QIODevice::WriteOnly) || written.write(data) != data.size())
            return 1;
        written.close();
        const QString self = QCoreApplication::applicationFilePath();
        compare(
            name + QStringLiteral(", cat into the emulator without the widget / in detached tmux"),
            pairs,
            [&] {
                return timeProcess(self, {QStringLiteral("--cat"), file});
            },
            [&] { return timeTmux(tmux, config, file); });
    }
    out << Bench::processorsNow() << " processor(s) as given, not pinned; " << load.text()
        << Qt::endl;
    return 0;
}
