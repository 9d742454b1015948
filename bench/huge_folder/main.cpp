// A folder of 1,000,000 files opened in Velmora's real window, and what a user then does
// there: a click on a row, Select All, sorting by size and back by name, each view mode,
// and a drop of 100,000 of those files (their URLs, as another program's drag carries
// them) onto a folder row of the list. For each step, the longest pause of the main
// thread (the gap between two ticks of a 5 ms timer, beyond those 5 ms) until the step
// is over (every entry listed with its tags; the background idle again), and the peak
// memory, with the longest processor time of one main-thread event beside the pause (a
// busy machine lengthens pauses, not that). The goal is no pause over 100 ms. Each round is a fresh
// process in a private home; between rounds the dropped files are put back. Beside each round, in
// alternating turns, `ls -l` of the folder as a whole process, for scale. Usage: bench_huge_folder
// [files] [rounds] [dropped]   (uses $DISPLAY when set, else
//        offscreen; the folder is made once in $BENCH_HUGE_FOLDER when that is set, else
//        in a temporary folder)

#include "../support/bench_folder.h"
#include "../support/bench_rounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int defaultFiles = 1000000;
constexpr int defaultRounds = 3;
constexpr int defaultDropped = 100000;
// The folder row the files are dropped onto: its name sorts before every file's.
const QString dropFolderName = QStringLiteral("0-drop");

// One step of a round, as the program printed it.
struct Step
{
    QByteArray name;
    double painted = 0;
    double shown = 0;
    double end = 0;
    double longest = 0;
    double longestAt = 0;
    int over16 = 0;
    int over100 = 0;
    double peakMiB = 0;
    double longestEvent = 0;
};

QList<Step> readSteps(const QByteArray &output)
{
    QList<Step> steps;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() != 10)
            continue;
        steps.append({f[0], f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(),
                      f[5].toDouble(), f[6].toInt(), f[7].toInt(), f[8].toDouble(),
                      f[9].toDouble()});
    }
    return steps;
}

// Every file the drop moved into the drop folder goes back.
void putBack(const QString &folder)
{
    const QString dropped = folder + QLatin1Char('/') + dropFolderName;
    QDirIterator it(dropped, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile::rename(path, folder + QLatin1Char('/') + it.fileName());
    }
}

void printStep(const Step &p)
{
    std::printf("  %-10s longest pause %7.1f ms (ending %6.0f ms in; longest event %6.1f ms of "
                "processor time), pauses over 16 ms: %3d, over 100 ms: %2d; rows shown %6.0f ms, "
                "done %6.0f ms",
                p.name.constData(), p.longest, p.longestAt, p.longestEvent, p.over16, p.over100,
                p.shown, p.end);
    if (p.name == "open")
        std::printf(", window painted %.0f ms", p.painted);
    std::printf("; peak memory %.0f MiB\n", p.peakMiB);
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : defaultFiles;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : defaultRounds;
    const int dropped = argc > 3 ? std::max(0, atoi(argv[3])) : defaultDropped;
    QTemporaryDir scratch;
    QTemporaryDir home;
    QString folder = qEnvironmentVariable("BENCH_HUGE_FOLDER");
    if (folder.isEmpty())
        folder = scratch.filePath(QStringLiteral("files"));
    QDir().mkpath(folder + QLatin1Char('/') + dropFolderName);
    putBack(folder);
    const qsizetype present = QDir(folder).count() - 3; // ".", ".." and the drop folder
    if (present < files) {
        std::printf("creating %d files in %s...\n", files, qPrintable(folder));
        std::fflush(stdout);
        Bench::fillFolder(folder, files);
    }
    const int rows = int(QDir(folder).count()) - 2;
    for (const char *name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(std::strcmp(name, "HOME") == 0 ? home.path() : path));
    }
    qputenv("BENCH_HUGE_ROWS", QByteArray::number(rows));
    qputenv("BENCH_HUGE_DROP", QByteArray::number(std::min(dropped, rows - 1)));
    qputenv("BENCH_HUGE_DROP_ONTO", dropFolderName.toUtf8());
    const bool display = qEnvironmentVariableIsSet("DISPLAY");
    if (!display)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString child =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_huge_folder_app");
    std::printf("a folder of %d entries opened in the window (%s), then the steps of a user, "
                "%d of its files dropped onto a folder row last; %d rounds, each beside ls -l "
                "of the folder\n",
                rows, display ? "display" : "offscreen", dropped, rounds);
    double worstPause = 0;
    for (int round = 1; round <= rounds; ++round) {
        const QByteArray load = Bench::loadAverage();
        const Bench::ProcessRun run = Bench::runProcess(child, {folder}, true);
        putBack(folder);
        const Bench::ProcessRun ls =
            Bench::runProcess(QStringLiteral("ls"), {QStringLiteral("-l"), folder});
        const QList<Step> steps = readSteps(run.output);
        std::printf("round %d (load average before %s): whole process %.0f ms, %.0f MiB; ls -l "
                    "%.0f ms, %.0f MiB\n",
                    round, load.constData(), run.wallMs, run.peakMiB, ls.wallMs, ls.peakMiB);
        if (steps.isEmpty())
            std::printf("  the program failed (status %d)\n", run.status);
        for (const Step &step : steps) {
            printStep(step);
            worstPause = std::max(worstPause, step.longest);
        }
    }
    std::printf("longest main-thread pause of all rounds: %.1f ms   (goal: at most 100)\n",
                worstPause);
    std::printf("load average after the run: %s\n", Bench::loadAverage().constData());
    return 0;
}
