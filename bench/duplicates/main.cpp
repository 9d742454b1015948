// Finds the duplicates in a seeded set of 20,000 files (about 1.98 GB, 577 groups of
// identical files, each with a file of the same size that differs from it at the start,
// only in the last byte, or in the middle) with Velmora's duplicate finder
// (bench_duplicates_driver, a whole process) beside `jdupes -r`, the tool a user would
// otherwise reach for. Both read the same files, in the page cache, in alternating
// rounds; each round's ratio is Velmora's time over jdupes'. First both run on one
// processor; then Velmora runs on every processor, beside jdupes, which has one thread
// of work whatever it is given. Each ratio is printed beside its goal, with the
// processors pinned and the machine's load before and after the rounds. Checks that both
// find the same groups.
//
// Usage: bench_duplicates [files] [pairs]   (default 20,000 files, 5 pairs)

#include "../support/bench_rounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int defaultFiles = 20000;
constexpr int defaultPairs = 5;
constexpr int groupCount = 577;
constexpr qint64 targetBytes = 1980LL * 1000 * 1000;
// At most as slow as jdupes, at every size of set.
constexpr double goal = 1.0;

quint64 next(quint64 &state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

QByteArray contents(qint64 size, quint64 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint64 state = seed * 2654435761u + 1;
    auto *words = reinterpret_cast<quint64 *>(bytes.data());
    for (qint64 i = 0; i < size / 8; ++i)
        words[i] = next(state);
    for (qint64 i = size / 8 * 8; i < size; ++i)
        bytes[i] = char(next(state));
    return bytes;
}

void write(const QString &path, const QByteArray &bytes)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

// The set: 577 groups of two to four copies, each with a look-alike of its size; the
// other files unique, with sizes drawn so that the whole comes to about 1.98 GB.
void fillSet(const QString &root, int files)
{
    quint64 state = 0x9e3779b97f4a7c15ull;
    const auto folderOf = [&](int i) {
        const QString folder = root + QStringLiteral("/d%1/e%2").arg(i % 20).arg(i % 400);
        QDir().mkpath(folder);
        return folder;
    };
    int made = 0;
    qint64 bytes = 0;
    for (int g = 0; g < groupCount; ++g) {
        const qint64 size = 20000 + qint64(next(state) % 400000);
        const QByteArray original = contents(size, quint64(g) + 1);
        const int copies = 2 + g % 3;
        for (int c = 0; c < copies; ++c, ++made)
            write(folderOf(made) + QStringLiteral("/group%1-copy%2.bin").arg(g).arg(c), original);
        QByteArray alike = original;
        const qint64 at = g % 3 == 0 ? 0 : g % 3 == 1 ? size - 1 : size / 2;
        alike[at] = char(alike[at] ^ 0x40);
        write(folderOf(made++) + QStringLiteral("/group%1-alike.bin").arg(g), alike);
        bytes += size * (copies + 1);
    }
    const int unique = std::max(0, files - made);
    const qint64 average = unique ? std::max<qint64>(1, (targetBytes - bytes) / unique) : 1;
    for (int u = 0; u < unique; ++u, ++made) {
        const qint64 size = 1 + qint64(next(state) % quint64(2 * average));
        write(folderOf(made) + QStringLiteral("/unique%1.dat").arg(u),
              contents(size, 1000000 + quint64(u)));
    }
}

using Groups = QSet<QStringList>;

Groups groupsOf(const QByteArray &output)
{
    Groups groups;
    QStringList group;
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty()) {
            if (!group.isEmpty()) {
                group.sort();
                groups.insert(group);
            }
            group.clear();
            continue;
        }
        group.append(QFile::decodeName(line));
    }
    return groups;
}

struct Round
{
    double ms = 0;
    Groups groups;
};

Round timed(const QString &program, const QStringList &arguments)
{
    const Bench::ProcessRun run = Bench::runProcess(program, arguments, true);
    if (run.status != 0)
        std::fprintf(stderr, "%s failed (%d)\n", qPrintable(program), run.status);
    return {run.wallMs, groupsOf(run.output)};
}

// Rounds of one setting, with the machine's load around them.
struct Rounds
{
    Bench::Pairs pairs;
    QByteArray loadBefore;
    QByteArray loadAfter;
};

template <typename Ours, typename Theirs> Rounds alternate(int pairs, Ours ours, Theirs theirs)
{
    Rounds rounds;
    rounds.loadBefore = Bench::loadAverage();
    rounds.pairs = Bench::alternate(pairs, ours, theirs);
    rounds.loadAfter = Bench::loadAverage();
    return rounds;
}

void report(const char *what, const Rounds &rounds)
{
    std::printf("%-22s velmora %7.0f ms   jdupes -r %7.0f ms   ratio (min / median / max) %s   "
                "(goal: at most %.2f)\n",
                what, Bench::spreadOf(rounds.pairs.a).median,
                Bench::spreadOf(rounds.pairs.b).median,
                Bench::spreadText(rounds.pairs.ratio()).constData(), goal);
    std::printf("%-22s load average before %s, after %s\n", "", rounds.loadBefore.constData(),
                rounds.loadAfter.constData());
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : defaultFiles;
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : defaultPairs;
    const QString driver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_duplicates_driver");
    const QString jdupes = QStandardPaths::findExecutable(QStringLiteral("jdupes"));
    if (jdupes.isEmpty()) {
        std::printf("jdupes is needed for the comparison\n");
        return 1;
    }
    QTemporaryDir work;
    std::printf("Writing %d files...\n", files);
    fillSet(work.path(), files);

    Groups ours;
    Groups theirs;
    const auto velmora = [&](const char *threads) {
        return [&, threads] {
            Round round = timed(driver, {work.path(), QString::fromLatin1(threads)});
            ours = std::move(round.groups);
            return round.ms;
        };
    };
    const auto peer = [&] {
        Round round = timed(jdupes, {QStringLiteral("-r"), QStringLiteral("-q"), work.path()});
        theirs = std::move(round.groups);
        return round.ms;
    };
    const int pinned = Bench::pinProcessors(1);
    const Rounds oneCore = alternate(pairs, velmora("1"), peer);
    const int processors = Bench::unpinProcessors();
    const Rounds allCores = alternate(pairs, velmora("0"), peer);
    std::printf("Groups: velmora %lld, jdupes %lld, %s\n", static_cast<long long>(ours.size()),
                static_cast<long long>(theirs.size()), ours == theirs ? "the same" : "DIFFERENT");
    const QByteArray pinnedLabel = QByteArray::number(pinned) + " processor pinned";
    report(pinnedLabel.constData(), oneCore);
    const QByteArray label = QByteArray::number(processors) + " processors (jdupes: 1)";
    report(label.constData(), allCores);
    return 0;
}
