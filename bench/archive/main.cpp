// Compresses a folder of mixed files (many small text files, a few large ones, half of
// them incompressible) into a ZIP archive and expands it again, with Velmora's archiver
// (bench_archive_driver, a whole process) beside `zip -r` and `unzip`, the tools a user
// would otherwise reach for. Both sides do the same work on the same files, in
// alternating rounds, with the files in the page cache; each round's ratio is Velmora's
// time over the tool's. Both compress at the usual deflate level and run on one thread.
// Velmora names what it made only once it is on the disk, so the tools' results are put
// on the disk too (`sync` on the archive, `sync -f` for the expanded folder) before their
// time ends.
//
// Usage: bench_archive [megabytes] [pairs]   (default 1024 MB, 5 pairs)

#include "../support/bench_rounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int defaultMegabytes = 1024;
constexpr int defaultPairs = 5;
constexpr qint64 megabyte = 1000 * 1000;

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.write(contents);
}

// Text that compresses as prose and source do.
QByteArray prose(qint64 size, quint32 seed)
{
    static const char *const words[] = {"archive", "folder", "the",    "of",  "report",
                                        "summary", "value",  "return", "int", "{",
                                        "}",       "and",    "data"};
    QRandomGenerator random(seed);
    QByteArray text;
    text.reserve(size);
    while (text.size() < size) {
        text += words[random.bounded(13)];
        text += random.bounded(10) == 0 ? '\n' : ' ';
    }
    text.truncate(size);
    return text;
}

QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size_t(size / 4));
    return bytes;
}

// About a fifth of the bytes in small files (2 to 30 kB, in folders of 200), the rest
// in eight large files, half of them text and half incompressible.
void fillSet(const QString &root, qint64 bytes)
{
    const qint64 small = bytes / 5;
    qint64 written = 0;
    for (int i = 0; written < small; ++i) {
        const QString folder = root + QStringLiteral("/docs/part%1").arg(i / 200);
        if (i % 200 == 0)
            QDir().mkpath(folder);
        const qint64 size = 2000 + qint64(QRandomGenerator::global()->bounded(28000));
        writeFile(folder + QStringLiteral("/note%1.txt").arg(i), prose(size, quint32(i)));
        written += size;
    }
    QDir().mkpath(root + QStringLiteral("/media"));
    const qint64 large = (bytes - small) / 8;
    for (int i = 0; i < 8; ++i)
        writeFile(root + QStringLiteral("/media/large%1.bin").arg(i),
                  i % 2 ? noise(large, quint32(i)) : prose(large, quint32(1000 + i)));
}

double timed(const QString &program, const QStringList &arguments)
{
    const Bench::ProcessRun run = Bench::runProcess(program, arguments);
    if (run.status != 0)
        std::fprintf(stderr, "%s failed (%d)\n", qPrintable(program), run.status);
    return run.wallMs;
}

void report(const char *what, const Bench::Pairs &pairs, const char *peer)
{
    std::printf("%-9s velmora %8.0f ms   %-7s %8.0f ms   ratio (min / median / max) %s   "
                "(goal: at most 1.00)\n",
                what, Bench::spreadOf(pairs.a).median, peer, Bench::spreadOf(pairs.b).median,
                Bench::spreadText(pairs.ratio()).constData());
}

} // namespace

int main(int argc, char **argv)
{
    // zip takes the names as given, so both sides archive "set" from its parent folder:
    // the programs start in the work folder, and the spawner takes the folder it is
    // started in, so it comes first.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? QByteArray(argv[1]).toInt() : defaultMegabytes;
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : defaultPairs;
    const QString driver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_archive_driver");
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString shell = QStringLiteral("/bin/sh");
    if (zip.isEmpty() || unzip.isEmpty()) {
        std::printf("zip and unzip are needed for the comparison\n");
        return 1;
    }
    const QString set = work.filePath(QStringLiteral("set"));
    std::printf("Writing %d MB of mixed files...\n", megabytes);
    fillSet(set, qint64(megabytes) * megabyte);
    const QString ours = work.filePath(QStringLiteral("set.zip"));
    const QString theirs = work.filePath(QStringLiteral("theirs.zip"));

    const Bench::LoadSpan load;
    const Bench::Pairs compress = Bench::alternate(
        pairs,
        [&] {
            QFile::remove(ours);
            return timed(driver, {QStringLiteral("compress"), set});
        },
        [&] {
            QFile::remove(theirs);
            return timed(shell,
                         {QStringLiteral("-c"),
                          QStringLiteral("\"$0\" -r -q \"$1\" set && sync \"$1\""), zip, theirs});
        });
    std::printf("Archive sizes: velmora %.1f MB, zip %.1f MB\n",
                double(QFileInfo(ours).size()) / megabyte,
                double(QFileInfo(theirs).size()) / megabyte);

    // Both expand the archive zip made, into a new folder each time.
    const QString expanded = work.filePath(QStringLiteral("theirs"));
    const QString unzipped = work.filePath(QStringLiteral("unzipped"));
    const Bench::Pairs expand = Bench::alternate(
        pairs,
        [&] {
            QDir(expanded).removeRecursively();
            return timed(driver, {QStringLiteral("expand"), theirs});
        },
        [&] {
            QDir(unzipped).removeRecursively();
            return timed(shell, {QStringLiteral("-c"),
                                 QStringLiteral("\"$0\" -q \"$1\" -d \"$2\" && sync -f \"$2\""),
                                 unzip, theirs, unzipped});
        });
    std::printf("Rounds: %d pairs on %d processor(s) as given, each side on one thread; %s\n",
                int(compress.a.size()), Bench::processorsNow(), load.text().constData());
    report("compress", compress, "zip -r, sync");
    report("expand", expand, "unzip, sync -f");
    return 0;
}
