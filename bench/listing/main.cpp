// Lists a folder of 100,000 files into sorted records and compares the time with
// `find -printf` (names, sizes and times) and `ls -l`, the tools a user would
// otherwise reach for. Prints times, ratios and the memory one record takes.

#include "../support/bench_folder.h"
#include "core/file_item.h"
#include "platform/extended_attributes.h"
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr int defaultCount = 100000;
constexpr int rounds = 3;

// The best of a few runs: the folder is in the page cache for every contender.
template <typename F> double bestMilliseconds(F run)
{
    double best = 1e18;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

double toolMilliseconds(const QString &program, const QStringList &arguments)
{
    return bestMilliseconds([&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        process.waitForFinished(-1);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : defaultCount;
    QTemporaryDir dir;
    std::printf("creating %d files...\n", count);
    Bench::fillFolder(dir.path(), count);

    const auto fileSystem = Platform::makeLocalFileSystem();
    const auto attributes = Platform::makeLinuxExtendedAttributes();
    const Core::FileItem::Services services{*fileSystem, *attributes};
    qsizetype listed = 0;
    const double ours = bestMilliseconds(
        [&] { listed = Core::FileItem::list(services, dir.path(), false).size(); });
    const double find = toolMilliseconds(
        QStringLiteral("find"), {dir.path(), QStringLiteral("-maxdepth"), QStringLiteral("1"),
                                 QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n")});
    const double ls = toolMilliseconds(QStringLiteral("ls"), {QStringLiteral("-l"), dir.path()});

    const size_t heapBefore = mallinfo2().uordblks;
    const QList<Core::FileItem> kept = Core::FileItem::list(services, dir.path(), false);
    const size_t heapAfter = mallinfo2().uordblks;

    std::printf("listed %lld records\n", static_cast<long long>(listed));
    std::printf("velmora listing: %8.1f ms\n", ours);
    std::printf("find -printf:    %8.1f ms   ratio velmora/find = %.2f (target <= 2)\n", find,
                ours / find);
    std::printf("ls -l:           %8.1f ms   ratio velmora/ls   = %.2f (target <= 1)\n", ls,
                ours / ls);
    std::printf("memory per record: %.0f bytes\n",
                double(heapAfter - heapBefore) / double(kept.size()));
    return 0;
}
