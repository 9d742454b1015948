// Measures a tree of 1,000,000 entries with Velmora's folder-size scan
// (bench_folder_sizes_driver, a whole process) beside `du -s -b` on one processor and
// `gdu -n -s` (where installed) on every processor, the tools a user would otherwise
// reach for. Both sides walk the same tree, with it in the page cache, in alternating
// rounds, with the same number of processors; each round's ratio is Velmora's time over
// the tool's. Also prints the scan's peak memory per folder of the tree: its growth
// beyond the peak of a scan of one folder holding one file.
//
// Usage: bench_folder_sizes [entries] [pairs]   (default 1,000,000 entries, 5 pairs)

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
        const QByteArray name = folder + "/file" + QByteArray::number(i) + ".dat";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        const int size = (i * 37) % 700;
        if (size > 0)
            (void)::ftruncate(fd, size);
        ::close(fd);
    }
    return folders;
}

struct Side
{
    double ms = 0;
    double peakMiB = 0;
};

Side timed(const QString &program, const QStringList &arguments)
{
    const Bench::ProcessRun run = Bench::runProcess(program, arguments);
    if (run.status != 0)
        std::fprintf(stderr, "%s failed (%d)\n", qPrintable(program), run.status);
    return {run.wallMs, run.peakMiB};
}

void report(const char *what, const Bench::Pairs &pairs, const char *peer)
{
    std::printf("%-12s velmora %7.0f ms   %-10s %7.0f ms   ratio (min / median / max) %s\n", what,
                Bench::spreadOf(pairs.a).median, peer, Bench::spreadOf(pairs.b).median,
                Bench::spreadText(pairs.ratio()).constData());
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : defaultEntries;
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : defaultPairs;
    const QString driver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_folder_sizes_driver");
    const QString du = QStandardPaths::findExecutable(QStringLiteral("du"));
    const QString gdu = QStandardPaths::findExecutable(QStringLiteral("gdu"));
    QTemporaryDir work;
    std::printf("Writing %d entries...\n", entries);
    const int folders = fillTree(QFile::encodeName(work.path()), entries);
    // Reads everything once, so that every round finds the tree in the page cache.
    (void)Bench::runProcess(du, {QStringLiteral("-s"), work.path()});

    // The program's own memory before it reads a folder, measured on an empty one, and
    // with what any walk needs however small the tree (the mount table read, the code
    // of the walk brought in, a folder held open), measured on one folder of one file:
    // the growth beyond that is what the tree's size costs.
    QTemporaryDir empty;
    const double emptyMiB = Bench::runProcess(driver, {empty.path(), QStringLiteral("1")}).peakMiB;
    QTemporaryDir small;
    fillTree(QFile::encodeName(small.path()), 1);
    const double baseMiB = Bench::runProcess(driver, {small.path(), QStringLiteral("1")}).peakMiB;
    double peakMiB = 0;
    Bench::pinProcessors(1);
    const Bench::Pairs oneCore = Bench::alternate(
        pairs,
        [&] {
            const Side side = timed(driver, {work.path(), QStringLiteral("1")});
            peakMiB = std::max(peakMiB, side.peakMiB);
            return side.ms;
        },
        [&] {
            return timed(du, {QStringLiteral("-s"), QStringLiteral("-b"), work.path()}).ms;
        });
    const int processors = Bench::unpinProcessors();
    std::printf("Tree: %d entries in %d folders; load average %s\n", entries, folders,
                Bench::loadAverage().constData());
    report("one core", oneCore, "du -s -b");
    if (gdu.isEmpty()) {
        std::printf("gdu is not installed: no comparison on every processor\n");
    } else {
        const Bench::Pairs allCores = Bench::alternate(
            pairs,
            [&] {
                return timed(driver, {work.path(), QStringLiteral("0")}).ms;
            },
            [&] {
                return timed(gdu, {QStringLiteral("-n"), QStringLiteral("-s"), work.path()}).ms;
            });
        const QByteArray label = QByteArray::number(processors) + " cores";
        report(label.constData(), allCores, "gdu -n -s");
    }
    std::printf("Peak memory of the scan: %.1f MiB (%.1f MiB with an empty folder, %.1f MiB with "
                "one folder of one file): %.0f bytes per folder beyond the one-file tree, %.0f "
                "beyond the empty folder\n",
                peakMiB, emptyMiB, baseMiB,
                (peakMiB - baseMiB) * 1024 * 1024 / std::max(1, folders - 1),
                (peakMiB - emptyMiB) * 1024 * 1024 / std::max(1, folders));
    return 0;
}
