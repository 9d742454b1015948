// Pastes many small files, and one large file, with Velmora's paste (bench_paste_driver,
// a whole process) beside `cp -r` followed by `sync`, the tools a user would otherwise
// reach for. Velmora names a copy only once its data is on the disk, so the tool's copy
// is put on the disk too before its time ends. Both sides copy the same files into a new
// empty folder, in alternating rounds, with the sources in the page cache, pinned alike
// to one and then to two processors; each round's ratio is Velmora's time over the
// tool's.
//
// Usage: bench_paste [pairs] [large-file megabytes]   (default 5 pairs, 2048 MB; 0 skips
// the large file)

#include "../support/bench_rounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int defaultPairs = 5;
constexpr int defaultMegabytes = 2048;
constexpr qint64 megabyte = 1000 * 1000;

// The goals: Velmora's time over the tool's, at most.
constexpr double smallFilesGoal = 1.3;
constexpr double largeFileGoal = 1.1;

QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size_t(size / 4));
    return bytes;
}

// `count` files of 1 to 16 kB, as source files, notes and small pictures are.
void fillSmall(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QRandomGenerator random{quint32(count)};
    const QByteArray pool = noise(16 * 1024, 7);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/file%1.dat").arg(i, 5, 10, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.write(pool.left(1024 + random.bounded(15 * 1024)));
    }
}

void fillLarge(const QString &folder, qint64 bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/large.bin"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    const QByteArray block = noise(megabyte, 11);
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
}

// Reads every file once, so that both sides find the sources in the page cache.
void warm(const QString &folder)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 20).isEmpty()) {
            }
    }
}

double timed(const QString &program, const QStringList &arguments)
{
    const Bench::ProcessRun run = Bench::runProcess(program, arguments);
    if (run.status != 0)
        std::fprintf(stderr, "%s failed (%d)\n", qPrintable(program), run.status);
    return run.wallMs;
}

// A new empty destination for each round, made and emptied outside the time, with the
// removal of the last round's copy on the disk before the next round starts.
QString freshFolder(const QString &path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    ::sync();
    return path;
}

void compare(const char *what, const QString &source, const QString &work, int pairs, double goal)
{
    const QString driver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_paste_driver");
    const QString ours = work + QStringLiteral("/ours");
    const QString theirs = work + QStringLiteral("/theirs");
    warm(source);
    for (const int wanted : {1, 2}) {
        const QByteArray loadBefore = Bench::loadAverage();
        const int pinned = Bench::pinProcessors(wanted);
        const Bench::Pairs rounds = Bench::alternate(
            pairs,
            [&] {
                return timed(driver, {source, freshFolder(ours)});
            },
            [&] {
                return timed(QStringLiteral("/bin/sh"),
                             {QStringLiteral("-c"), QStringLiteral("cp -r \"$0/.\" \"$1\" && sync"),
                              source, freshFolder(theirs)});
            });
        Bench::unpinProcessors();
        std::printf("%-12s %d cpu  velmora %8.1f ms  cp -r + sync %8.1f ms  ratio (min / median "
                    "/ max) %s  goal <= %.1f  load %s -> %s\n",
                    what, pinned, Bench::spreadOf(rounds.a).median,
                    Bench::spreadOf(rounds.b).median, Bench::spreadText(rounds.ratio()).constData(),
                    goal, loadBefore.constData(), Bench::loadAverage().constData());
        std::fflush(stdout);
    }
    QDir(ours).removeRecursively();
    QDir(theirs).removeRecursively();
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? QByteArray(argv[1]).toInt() : defaultPairs;
    const int megabytes = argc > 2 ? QByteArray(argv[2]).toInt() : defaultMegabytes;
    // The temporary folder (TMPDIR, else /tmp) must be on a disk, not in memory, for the
    // flushes to mean anything.
    QTemporaryDir work;
    // The paste keeps its records of copies in flight in the user's data folder: a
    // private one here, never the real one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(work.filePath(QStringLiteral("data"))));
    std::printf("Pairs of rounds: %d; processors given: %d\n", std::max(pairs, Bench::minimumPairs),
                CPU_COUNT(&Bench::Detail::givenProcessors()));
    for (const int count : {1000, 10000}) {
        const QString source = work.filePath(QStringLiteral("small%1").arg(count));
        fillSmall(source, count);
        const QByteArray what = QByteArray::number(count) + " files";
        compare(what.constData(), source, work.path(), pairs, smallFilesGoal);
        QDir(source).removeRecursively();
    }
    if (megabytes > 0) {
        const QString source = work.filePath(QStringLiteral("large"));
        fillLarge(source, qint64(megabytes) * megabyte);
        const QByteArray what = QByteArray::number(megabytes) + " MB file";
        compare(what.constData(), source, work.path(), pairs, largeFileGoal);
    }
    return 0;
}
