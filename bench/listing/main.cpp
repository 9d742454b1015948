// Lists a folder of 100,000 files and compares Velmora with `find -printf` (names, sizes
// and times) as whole processes: bench_list_driver lists the folder into records as the
// browser does and prints what find prints, and both are timed from exec to exit, in
// alternating rounds, on two processors and on all of them, with their peak memory.
// Then the first listing of a process against a repeat in the same process, and, in
// process on one thread, the listing against a C loop of readdir and fstatat that does
// nothing else (the floor any listing stands on), the colour-tag pass and the memory
// one record takes.
//
// Usage: bench_listing [files] [pairs]

#include "../support/bench_folder.h"
#include "../support/bench_rounds.h"
#include "core/file_item.h"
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
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int defaultCount = 100000;
constexpr int defaultPairs = 7;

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

// The memory the process holds, with what the heap has freed given back first.
double residentBytes()
{
    ::malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) : 0;
}

template <typename F> double milliseconds(F run)
{
    QElapsedTimer timer;
    timer.start();
    auto result = run();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    (void)result;
    return ms;
}

double median(std::vector<double> values)
{
    return Bench::spreadOf(std::move(values)).median;
}

struct Contender
{
    QString program;
    QStringList arguments;
};

// Both print one line per entry: the same lines, in whatever order.
bool sameLines(const Contender &a, const Contender &b)
{
    const auto lines = [](const Contender &c) {
        QList<QByteArray> list = Bench::runProcess(c.program, c.arguments, true).output.split('\n');
        std::sort(list.begin(), list.end());
        return list;
    };
    return lines(a) == lines(b);
}

// Alternating whole-process rounds of Velmora and find; prints wall, processor time and
// peak memory, each as the spread of the per-round ratio Velmora / find. The goal is
// printed only where both sides have the same processors to use: one.
void compareProcesses(const char *title, const Contender &velmora, const Contender &find, int pairs,
                      bool goal)
{
    std::vector<Bench::ProcessRun> ours;
    std::vector<Bench::ProcessRun> theirs;
    const Bench::LoadSpan load;
    (void)Bench::alternate(
        pairs,
        [&] {
            ours.push_back(Bench::runProcess(velmora.program, velmora.arguments));
            return ours.back().wallMs;
        },
        [&] {
            theirs.push_back(Bench::runProcess(find.program, find.arguments));
            return theirs.back().wallMs;
        });
    const auto pairsOf = [&](double Bench::ProcessRun::*field) {
        Bench::Pairs p;
        for (size_t i = 0; i < ours.size(); ++i) {
            p.a.push_back(ours[i].*field);
            p.b.push_back(theirs[i].*field);
        }
        return p;
    };
    const auto medianOf = [](const std::vector<Bench::ProcessRun> &runs,
                             double Bench::ProcessRun::*field) {
        std::vector<double> values;
        for (const Bench::ProcessRun &run : runs)
            values.push_back(run.*field);
        return median(values);
    };
    const bool failed = std::any_of(ours.cbegin(), ours.cend(),
                                    [](const Bench::ProcessRun &r) { return r.status != 0; });
    std::printf("%s, %zu alternating pairs%s\n", title, ours.size(),
                failed ? " (the driver failed in some rounds)" : "");
    std::printf("  %-22s %9s %9s   %s\n", "median", "velmora", "find",
                "velmora / find per round: min / median / max");
    const struct
    {
        const char *name;
        double Bench::ProcessRun::*field;
        const char *unit;
    } rows[] = {{"wall time", &Bench::ProcessRun::wallMs, "ms"},
                {"processor time", &Bench::ProcessRun::cpuMs, "ms"},
                {"peak memory", &Bench::ProcessRun::peakMiB, "MiB"}};
    for (const auto &row : rows)
        std::printf(
            "  %-18s %-3s %9.1f %9.1f   %s%s\n", row.name, row.unit, medianOf(ours, row.field),
            medianOf(theirs, row.field), Bench::spreadText(pairsOf(row.field).ratio()).constData(),
            goal && row.field == &Bench::ProcessRun::wallMs ? "   (goal: at most 1.00)" : "");
    std::printf("  %d processor(s) pinned; %s\n", Bench::processorsNow(), load.text().constData());
}

// What the listing of `count` entries adds to each process's peak memory, per entry:
// the peak beyond that of the same program listing a folder of one file; and the two
// peaks at `count` entries side by side.
void memoryPerRecord(const Contender &velmora, const Contender &find, const QString &folder,
                     const QString &small, int count)
{
    const auto peak = [](const Contender &c, const QString &from, const QString &to) {
        QStringList arguments = c.arguments;
        arguments.replaceInStrings(from, to);
        return Bench::runProcess(c.program, arguments).peakMiB;
    };
    const double oursPeak = peak(velmora, folder, folder);
    const double theirsPeak = peak(find, folder, folder);
    const double ours = oursPeak - peak(velmora, folder, small);
    const double theirs = theirsPeak - peak(find, folder, small);
    std::printf("peak memory a listing adds per entry (beyond a folder of one file): velmora "
                "%.0f bytes, find %.0f bytes (goal for velmora: under 100)\n",
                ours * 1024 * 1024 / count, theirs * 1024 * 1024 / count);
    std::printf("peak memory at %d entries: velmora %.1f MiB, find %.1f MiB, velmora / find "
                "%.2f\n",
                count, oursPeak, theirsPeak, oursPeak / theirsPeak);
}

// The first listing of a driver process against its second, by processor time.
void compareFirstListing(const Contender &velmora, int pairs)
{
    std::vector<double> ratios;
    std::vector<double> firsts;
    std::vector<double> seconds;
    std::vector<double> faults;
    std::vector<double> repeatFaults;
    for (int i = 0; i < std::max(pairs, Bench::minimumPairs); ++i) {
        QStringList arguments = velmora.arguments;
        arguments.append(QStringLiteral("--twice"));
        // The two times come on standard error; the listing itself is not wanted.
        QTemporaryDir dir;
        const QString errors = dir.filePath(QStringLiteral("times"));
        (void)Bench::runProcess(velmora.program, arguments, false, QFile::encodeName(errors));
        QFile file(errors);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> times = file.readAll().trimmed().split(' ');
        if (times.size() != 4 || times[1].toDouble() <= 0)
            continue;
        faults.push_back(times[2].toDouble());
        repeatFaults.push_back(times[3].toDouble());
        firsts.push_back(times[0].toDouble());
        seconds.push_back(times[1].toDouble());
        ratios.push_back(firsts.back() / seconds.back());
    }
    std::printf("first listing of a process against a repeat (processor time, one processor, "
                "%zu processes)\n",
                ratios.size());
    std::printf("  median first %.1f ms (%.0f page faults), repeat %.1f ms (%.0f page faults); "
                "first / repeat per process: %s\n",
                median(firsts), median(faults), median(seconds), median(repeatFaults),
                Bench::spreadText(Bench::spreadOf(ratios)).constData());
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const Bench::LoadSpan load;
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : defaultCount;
    const int pairs = argc > 2 ? std::max(1, atoi(argv[2])) : defaultPairs;
    QTemporaryDir dir;
    std::printf("creating %d files...\n", count);
    Bench::fillFolder(dir.path(), count);
    // The new entries reach the disk first, so that no listing waits on the writing.
    ::sync();
    const QByteArray encoded = QFile::encodeName(dir.path());

    const Contender velmora{QCoreApplication::applicationDirPath() +
                                QStringLiteral("/bench_list_driver"),
                            {dir.path()}};
    const Contender find{QStringLiteral("find"),
                         {dir.path(), QStringLiteral("-mindepth"), QStringLiteral("1"),
                          QStringLiteral("-maxdepth"), QStringLiteral("1"),
                          QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n")}};
    if (!sameLines(velmora, find))
        std::printf("warning: the driver and find print different lines\n");
    QTemporaryDir small;
    Bench::fillFolder(small.path(), 1);
    memoryPerRecord(velmora, find, dir.path(), small.path(), count);

    std::printf("what differs: velmora reads each entry's status on as many threads as it is "
                "given processors and sorts the listing by name; find reads them on one thread "
                "and prints them in the folder's order\n");
    const int all = Bench::unpinProcessors();
    Bench::pinProcessors(1);
    compareFirstListing(velmora, pairs);
    compareProcesses("whole process on one processor", velmora, find, pairs, true);
    if (Bench::pinProcessors(2) == 2)
        compareProcesses("whole process on two processors (find uses one)", velmora, find, pairs,
                         false);
    Bench::unpinProcessors();
    compareProcesses(QByteArray("whole process on all " + QByteArray::number(all) +
                                " processors (find uses one)")
                         .constData(),
                     velmora, find, pairs, false);

    // In process, on one thread of the pool: the listing against the floor.
    const auto fileSystem = Platform::makeLocalFileSystem();
    const auto attributes = Platform::makeLinuxExtendedAttributes();
    const Core::FileItem::Services services{*fileSystem, *attributes};
    const auto listEntries = [&] {
        return Core::FileItem::listEntries(services, dir.path(), false);
    };
    Core::FileItem::prepareListing();
    (void)listEntries();
    const QList<Core::FileItem> entries = listEntries();
    std::vector<double> tagPass;
    const Bench::Pairs floor = Bench::alternate(
        pairs, [&] { return milliseconds(listEntries); },
        [&] {
            QList<Core::FileItem> copy = entries;
            tagPass.push_back(milliseconds([&] {
                Core::FileTags::readTagsInto(copy, *attributes, {});
                return 0;
            }));
            return milliseconds([&] { return cFloor(encoded); });
        });
    std::printf("in process, one thread, %zu alternating pairs\n", floor.a.size());
    std::printf("  listing %.1f ms, C floor (readdir + fstatat) %.1f ms; listing / floor per "
                "round: %s\n",
                median(floor.a), median(floor.b), Bench::spreadText(floor.ratio()).constData());
    std::printf("  colour-tag pass %.1f ms (median)\n", median(tagPass));

    // What a kept listing adds to the memory the process holds.
    const double before = residentBytes();
    QList<Core::FileItem> kept = Core::FileItem::list(services, dir.path(), false);
    std::printf("  memory per record: %.0f bytes (%lld records)\n",
                (residentBytes() - before) / double(kept.size()),
                static_cast<long long>(kept.size()));
    std::printf("%s\n", load.text().constData());
    return 0;
}
