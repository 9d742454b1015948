// Measures 1,000,000 entries with Velmora's folder-size scan (bench_folder_sizes_driver,
// a whole process) beside `du -s -b` on one processor and `gdu -n -s -a -p -x` (where
// installed) on every processor, the tools a user would otherwise reach for, in two
// shapes: one folder holding every entry directly (each a row of the panel), and a tree
// of folders of a hundred files (ten rows). Both sides walk the same entries, in the
// page cache, in alternating rounds, with the same processors; each round's ratio is
// Velmora's time over the tool's, by wall time and by processor time, printed beside
// its goal, with the machine's load before and after the rounds. What differs: the scan
// adds up the sizes of the regular files, where du and gdu count every folder's own size
// too (so their totals are larger by those); gdu also keeps the whole tree in memory
// with each item's apparent and disk size, and neither tool prints progress here. Also
// prints the scan's peak memory per entry of the flat folder and per folder of the
// tree: its growth beyond the peak of a scan of one folder holding one file.
//
// Usage: bench_folder_sizes [entries] [pairs] [flat|tree|both]
//        (default 1,000,000 entries, 5 pairs, both shapes)

#include "../support/bench_rounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int defaultEntries = 1000000;
constexpr int defaultPairs = 5;
constexpr int filesPerFolder = 100;
constexpr int foldersPerGroup = 50;
// At most this much slower than du on one core, and this many bytes of peak memory per
// row of a folder of a million items.
constexpr double wallGoal = 1.2;
constexpr double bytesPerRowGoal = 100;

// The file of entry `i` in `folder`, of a small size that varies from entry to entry.
void makeFile(const QByteArray &folder, int i)
{
    const QByteArray name = folder + "/file" + QByteArray::number(i) + ".dat";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const int size = (i * 37) % 700;
    if (size > 0)
        (void)::ftruncate(fd, size);
    ::close(fd);
}

// Folders of a hundred files of assorted small sizes, fifty folders to a group, ten
// groups to a top-level folder. Returns the number of folders made.
int fillTree(const QByteArray &root, int entries)
{
    int folders = 0;
    QByteArray folder;
    for (int i = 0; i < entries; ++i) {
        if (i % filesPerFolder == 0) {
            const int index = i / filesPerFolder;
            const QByteArray top =
                root + "/top" + QByteArray::number(index / (foldersPerGroup * 10));
            const QByteArray group = top + "/group" + QByteArray::number(index / foldersPerGroup);
            folder = group + "/folder" + QByteArray::number(index);
            QDir().mkpath(QString::fromLocal8Bit(folder));
            ++folders;
        }
        makeFile(folder, i);
    }
    return folders;
}

// Every entry directly in `root`: a file of a small size, as in the tree.
int fillFlat(const QByteArray &root, int entries)
{
    for (int i = 0; i < entries; ++i)
        makeFile(root, i);
    return 1;
}

// The wall and processor times of alternating rounds, and the first line the last run
// of each side printed.
struct Rounds
{
    Bench::Pairs wall;
    Bench::Pairs processor;
    QByteArray ourOutput;
    QByteArray theirOutput;
    double ourPeakMiB = 0;
    QByteArray loadBefore;
    QByteArray loadAfter;
    int processors = 0;
};

Bench::ProcessRun timed(const QString &program, const QStringList &arguments)
{
    const Bench::ProcessRun run = Bench::runProcess(program, arguments, true);
    if (run.status != 0)
        std::fprintf(stderr, "%s failed (%d)\n", qPrintable(program), run.status);
    return run;
}

Rounds alternate(int pairs, const QString &driver, const QStringList &ours, const QString &tool,
                 const QStringList &theirs)
{
    Rounds rounds;
    rounds.loadBefore = Bench::loadAverage();
    rounds.wall = Bench::alternate(
        pairs,
        [&] {
            const Bench::ProcessRun run = timed(driver, ours);
            rounds.processor.a.push_back(run.cpuMs);
            rounds.ourOutput = run.output.trimmed();
            rounds.ourPeakMiB = std::max(rounds.ourPeakMiB, run.peakMiB);
            return run.wallMs;
        },
        [&] {
            const Bench::ProcessRun run = timed(tool, theirs);
            rounds.processor.b.push_back(run.cpuMs);
            rounds.theirOutput = run.output.trimmed();
            return run.wallMs;
        });
    rounds.loadAfter = Bench::loadAverage();
    return rounds;
}

void report(const char *what, const Rounds &rounds, const char *peer, const char *goal)
{
    std::printf("%-12s %d processor(s) pinned, load average before %s, after %s\n", what,
                rounds.processors, rounds.loadBefore.constData(), rounds.loadAfter.constData());
    std::printf("%-12s wall      velmora %7.0f ms   %-16s %7.0f ms   ratio (min / median / max) "
                "%s   %s\n",
                "", Bench::spreadOf(rounds.wall.a).median, peer,
                Bench::spreadOf(rounds.wall.b).median,
                Bench::spreadText(rounds.wall.ratio()).constData(), goal);
    std::printf("%-12s processor velmora %7.0f ms   %-16s %7.0f ms   ratio (min / median / max) "
                "%s\n",
                "", Bench::spreadOf(rounds.processor.a).median, peer,
                Bench::spreadOf(rounds.processor.b).median,
                Bench::spreadText(rounds.processor.ratio()).constData());
}

// The first number of a tool's output: its total.
qint64 totalOf(const QByteArray &output)
{
    return output.split('\n')
        .value(0)
        .simplified()
        .split(' ')
        .value(0)
        .split('\t')
        .value(0)
        .toLongLong();
}

// One shape, measured on one core against du and on every core against gdu.
void measure(const char *shape, int entries, int pairs, const QString &driver, const QString &du,
             const QString &gdu)
{
    const bool flat = qstrcmp(shape, "flat") == 0;
    QTemporaryDir work;
    std::printf("\n%s: writing %d entries...\n", shape, entries);
    const QByteArray root = QFile::encodeName(work.path());
    const int folders = flat ? fillFlat(root, entries) : fillTree(root, entries);
    // Reads everything once, so that every round finds the entries in the page cache.
    (void)Bench::runProcess(du, {QStringLiteral("-s"), work.path()});

    // The program's own memory before it reads a folder, measured on an empty one, and
    // with what any walk needs however small the folder (the mount table read, the code
    // of the walk brought in, a folder held open), measured on one folder of one file:
    // the growth beyond that is what the entries cost.
    QTemporaryDir empty;
    const double emptyMiB = Bench::runProcess(driver, {empty.path(), QStringLiteral("1")}).peakMiB;
    QTemporaryDir small;
    fillTree(QFile::encodeName(small.path()), 1);
    const double baseMiB = Bench::runProcess(driver, {small.path(), QStringLiteral("1")}).peakMiB;
    const int pinned = Bench::pinProcessors(1);
    Rounds oneCore = alternate(pairs, driver, {work.path(), QStringLiteral("1")}, du,
                               {QStringLiteral("-s"), QStringLiteral("-b"), work.path()});
    oneCore.processors = pinned;
    const double peakMiB = oneCore.ourPeakMiB;
    const int processors = Bench::unpinProcessors();
    std::printf("%s: %d entries in %d folders\n", shape, entries, folders);
    const QByteArray goal = "(goal: at most " + QByteArray::number(wallGoal, 'f', 2) + ")";
    report("one core", oneCore, "du -s -b", goal.constData());
    std::printf("%-12s totals: velmora %lld bytes (regular files), du %lld bytes (with every "
                "folder's own size)\n",
                "", totalOf(oneCore.ourOutput), totalOf(oneCore.theirOutput));
    if (gdu.isEmpty()) {
        std::printf("gdu is not installed: no comparison on every processor\n");
    } else {
        Rounds allCores = alternate(
            pairs, driver, {work.path(), QStringLiteral("0")}, gdu,
            {QStringLiteral("-n"), QStringLiteral("-s"), QStringLiteral("-a"), QStringLiteral("-p"),
             QStringLiteral("-x"), QStringLiteral("--no-prefix"), work.path()});
        allCores.processors = processors;
        const QByteArray label = QByteArray::number(processors) + " cores";
        report(label.constData(), allCores, "gdu -n -s -a -p", "(no goal)");
        std::printf("%-12s totals: velmora %lld bytes (regular files), gdu %lld bytes (with every "
                    "folder's own size)\n",
                    "", totalOf(allCores.ourOutput), totalOf(allCores.theirOutput));
    }
    const double grownBytes = (peakMiB - baseMiB) * 1024 * 1024;
    if (flat) {
        std::printf("Peak memory of the scan: %.1f MiB (%.1f MiB with an empty folder, %.1f MiB "
                    "with one folder of one file): %.0f bytes per row beyond the one-file folder "
                    "(goal: under %.0f)\n",
                    peakMiB, emptyMiB, baseMiB, grownBytes / std::max(1, entries - 1),
                    bytesPerRowGoal);
        return;
    }
    std::printf("Peak memory of the scan: %.1f MiB (%.1f MiB with an empty folder, %.1f MiB with "
                "one folder of one file): %.0f bytes per folder beyond the one-file tree, %.0f "
                "beyond the empty folder\n",
                peakMiB, emptyMiB, baseMiB, grownBytes / std::max(1, folders - 1),
                (peakMiB - emptyMiB) * 1024 * 1024 / std::max(1, folders));
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : defaultEntries;
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : defaultPairs;
    const QByteArray shapes = argc > 3 ? QByteArray(argv[3]) : QByteArrayLiteral("both");
    const QString driver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_folder_sizes_driver");
    const QString du = QStandardPaths::findExecutable(QStringLiteral("du"));
    const QString gdu = QStandardPaths::findExecutable(QStringLiteral("gdu"));
    for (const char *shape : {"flat", "tree"})
        if (shapes == "both" || shapes == shape)
            measure(shape, entries, pairs, driver, du, gdu);
    return 0;
}
