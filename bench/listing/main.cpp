// Lists a folder of 100,000 files into sorted records and compares the time with
// `find -printf` (names, sizes and times), `ls -l`, and a C loop of readdir and
// fstatat that does nothing else, the floor any listing stands on. Everything is
// measured in one run: the first listing of the process (kinds not yet looked up),
// the repeats, one thread against every thread, the second pass that reads the colour
// tags, and the memory one record takes.

#include "../support/bench_folder.h"
#include "core/file_item.h"
#include "core/file_sort_order.h"
#include "core/file_tags.h"
#include "platform/extended_attributes.h"
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int defaultCount = 100000;
constexpr int rounds = 9;

double cpuMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Timing
{
    double wall = 1e18;
    double cpu = 1e18;

    void keepBest(double wallNow, double cpuNow)
    {
        wall = std::min(wall, wallNow);
        cpu = std::min(cpu, cpuNow);
    }
};

// One run of `run`, kept when it is the best so far. What it returns is freed after the
// clock stops: letting go of a listing is no part of making it, and the tools it is
// compared with never free theirs either.
template <typename F> void measure(Timing &timing, F run)
{
    const double cpuBefore = cpuMilliseconds();
    QElapsedTimer timer;
    timer.start();
    auto result = run();
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    timing.keepBest(wall, cpuMilliseconds() - cpuBefore);
    (void)result;
}

// The best of a few runs: the folder is in the page cache for every contender.
template <typename F> Timing best(F run, int times = rounds)
{
    Timing result;
    for (int i = 0; i < times; ++i)
        measure(result, run);
    return result;
}

double childCpuMilliseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs a tool with its output thrown away. posix_spawn starts it without copying this
// process's memory map: after a fork every page of the heap would fault on its next
// write, and the listing measured next would pay for that.
void runTool(Timing &timing, const QString &program, const QStringList &arguments)
{
    QList<QByteArray> encoded{program.toLocal8Bit()};
    for (const QString &argument : arguments)
        encoded.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double cpuBefore = childCpuMilliseconds();
    QElapsedTimer timer;
    timer.start();
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    timing.keepBest(double(timer.nsecsElapsed()) / 1e6, childCpuMilliseconds() - cpuBefore);
    posix_spawn_file_actions_destroy(&actions);
}

// What any listing must do at the least: read the names and the status of each.
long cFloor(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    long count = 0;
    struct stat info
    {
    };
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            ++count;
    }
    ::closedir(dir);
    return count;
}

void row(const char *name, const Timing &t, const Timing &find)
{
    std::printf("%-34s %8.1f ms wall %8.1f ms cpu   %5.2fx find   %5.2fx find's cpu\n", name,
                t.wall, t.cpu, t.wall / find.wall, t.cpu / find.cpu);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : defaultCount;
    QTemporaryDir dir;
    if (argc <= 3) {
        std::printf("creating %d files...\n", count);
        Bench::fillFolder(dir.path(), count);
    }
    const QByteArray encoded = QFile::encodeName(dir.path());

    const auto fileSystem = Platform::makeLocalFileSystem();
    const auto attributes = Platform::makeLinuxExtendedAttributes();
    const Core::FileItem::Services services{*fileSystem, *attributes};
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    const auto listEntries = [&](const QString &folder) {
        return Core::FileItem::listEntries(services, folder, false);
    };
    if (argc > 3 && QByteArray(argv[2]) == "first") {
        // The first listing of the process against the second, on one thread.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const QString folder = QString::fromLocal8Bit(argv[3]);
        const Timing once = best([&] { return listEntries(folder); }, 1);
        const Timing twice = best([&] { return listEntries(folder); }, 1);
        std::printf("first %.1f ms cpu, second %.1f ms cpu\n", once.cpu, twice.cpu);
        return 0;
    }
    if (argc > 3 && QByteArray(argv[2]).startsWith("repeat")) {
        // Only the one-thread listing of a folder made before, ten times, for a
        // profiler or an instruction count; "repeat-all" on every thread.
        if (QByteArray(argv[2]) == "repeat")
            QThreadPool::globalInstance()->setMaxThreadCount(1);
        QList<Core::FileItem> items;
        for (int i = 0; i < 10; ++i)
            items = listEntries(QString::fromLocal8Bit(argv[3]));
        const Timing sort = best([&] {
            Core::sortFileItems(items, Core::FileSortComparator{});
            return 0;
        });
        std::printf("sort by name: %.1f ms\n", sort.wall);
        return 0;
    }

    // The new entries reach the disk first, so that no listing waits on the writing.
    ::sync();
    const QStringList findArguments{dir.path(), QStringLiteral("-maxdepth"), QStringLiteral("1"),
                                    QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n")};
    Timing find;
    Timing ls;
    Timing floor;
    // The tools run once before the first listing, so the folder is as warm for it.
    runTool(find, QStringLiteral("find"), findArguments);

    // The tables a listing needs are made once per process, as the application does
    // while its window is built; then the first listing of the process, on one thread.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    const Timing prepare = best(
        [] {
            Core::FileItem::prepareListing();
            return 0;
        },
        1);
    const Timing first = best([&] { return listEntries(dir.path()); }, 1);
    const Timing second = best([&] { return listEntries(dir.path()); }, 1);

    // The contenders take turns round by round, so a busy moment of the machine
    // weighs on all of them alike.
    const QList<Core::FileItem> entries = listEntries(dir.path());
    Timing repeat;
    Timing shown;
    Timing tags;
    Timing carried;
    for (int round = 0; round < rounds; ++round) {
        runTool(find, QStringLiteral("find"), findArguments);
        runTool(ls, QStringLiteral("ls"), {QStringLiteral("-l"), dir.path()});
        measure(floor, [&] { return cFloor(encoded); });
        measure(repeat, [&] { return listEntries(dir.path()); });
        // What a browser showing the folder already shows on a relisting: the entries
        // with the tags the earlier listing lends (the rest follow in the tag pass).
        measure(shown, [&] {
            QList<Core::FileItem> listed = listEntries(dir.path());
            (void)Core::FileTags::lendTagsInto(listed, entries);
            return listed;
        });
        QList<Core::FileItem> copy = entries;
        measure(tags, [&] {
            Core::FileTags::readTagsInto(copy, *attributes, {});
            return 0;
        });
        copy = entries;
        measure(carried, [&] {
            Core::FileTags::readTagsInto(copy, *attributes, entries);
            return 0;
        });
    }
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    const Timing parallel = best([&] { return listEntries(dir.path()); });
    const Timing whole = best([&] { return Core::FileItem::list(services, dir.path(), false); });

    const size_t heapBefore = mallinfo2().uordblks;
    QList<Core::FileItem> kept = Core::FileItem::list(services, dir.path(), false);
    const size_t heapAfter = mallinfo2().uordblks;

    std::printf("listed %lld records, %d threads\n", static_cast<long long>(kept.size()), threads);
    row("find -printf", find, find);
    row("ls -l", ls, find);
    row("C floor (readdir + fstatat)", floor, find);
    row("velmora tables made at start", prepare, find);
    row("velmora first listing, 1 thread", first, find);
    row("velmora second listing, 1 thread", second, find);
    row("velmora repeat listing, 1 thread", repeat, find);
    row("velmora relisting shown, 1 thread", shown, find);
    row("velmora tag pass, 1 thread", tags, find);
    row("velmora tag pass, tags carried over", carried, find);
    row("velmora listing, all threads", parallel, find);
    row("velmora listing with tags, all thr.", whole, find);
    std::printf("repeat / C floor: %.2f   first / second (cpu): %.2f\n", repeat.wall / floor.wall,
                first.cpu / second.cpu);
    std::printf("memory per record: %.0f bytes (target < 250)\n",
                double(heapAfter - heapBefore) / double(kept.size()));
    return 0;
}
