// Compares two generated trees of 50,000 files (1 % different: half of those in size,
// half only in their last byte; a few files on one side only) with the application's
// folder comparison and with `diff -rq`, each as a whole process from exec to exit, in
// alternating rounds, with the trees in the page cache: first both on one processor
// (velmora on one thread), then on every processor (velmora on one thread a processor;
// `diff -rq` has only one). Checks first that both find the same number of files.
//
// Usage: bench_compare_folders [files] [pairs]

#include "../support/bench_rounds.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        std::exit(1);
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::exit(1);
    ::close(fd);
}

// Folders of a hundred files, of 1 to 16 KiB each.
int fillTrees(const QByteArray &left, const QByteArray &right, int count)
{
    QRandomGenerator random(42);
    int differing = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray folder = "/d" + QByteArray::number(i / 100);
        if (i % 100 == 0) {
            ::mkdir((left + folder).constData(), 0755);
            ::mkdir((right + folder).constData(), 0755);
        }
        QByteArray bytes(1024 + int(random.bounded(15 * 1024)), Qt::Uninitialized);
        for (char &c : bytes)
            c = char('a' + random.bounded(26));
        const QByteArray name = folder + "/file" + QByteArray::number(i) + ".txt";
        writeFile(left + name, bytes);
        if (i % 100 == 7) {
            bytes += "longer";
            ++differing;
        } else if (i % 100 == 57) {
            bytes[bytes.size() - 1] = bytes[bytes.size() - 1] == 'a' ? 'b' : 'a';
            ++differing;
        }
        writeFile(right + name, bytes);
    }
    for (int i = 0; i < 10; ++i) {
        writeFile(left + "/d0/left-only" + QByteArray::number(i), "l");
        writeFile(right + "/d1/right-only" + QByteArray::number(i), "r");
    }
    return differing + 20;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(100, atoi(argv[1])) : 50000;
    const int pairs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QByteArray left = QFile::encodeName(dir.path()) + "/left";
    const QByteArray right = QFile::encodeName(dir.path()) + "/right";
    ::mkdir(left.constData(), 0755);
    ::mkdir(right.constData(), 0755);
    std::printf("creating two trees of %d files...\n", count);
    const int expected = fillTrees(left, right, count);
    const QString driver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_compare_folders_driver");
    const QStringList trees{QString::fromLocal8Bit(left), QString::fromLocal8Bit(right)};
    const QString diff = QStringLiteral("diff");
    const QStringList diffArguments = QStringList{QStringLiteral("-rq")} + trees;

    // The trees are read once by each, so both find them in the page cache.
    const qsizetype found = Bench::runProcess(driver, trees, true).output.count('\n');
    const qsizetype diffFound = Bench::runProcess(diff, diffArguments, true).output.count('\n');
    std::printf("files that differ or are on one side: %d made, velmora %lld, diff -rq %lld "
                "(it names a folder on one side once)\n",
                expected, static_cast<long long>(found), static_cast<long long>(diffFound));
    std::printf("whole processes, %d alternating pairs each; ratio = velmora / diff -rq per "
                "round, min / median / max\n",
                std::max(pairs, Bench::minimumPairs));
    const int all = Bench::unpinProcessors();
    for (const int processors : {1, all}) {
        if (processors == 1)
            Bench::pinProcessors(1);
        else
            Bench::unpinProcessors();
        const QStringList arguments = trees + QStringList{QString::number(processors)};
        const Bench::LoadSpan load;
        const Bench::Pairs rounds = Bench::alternate(
            pairs, [&] { return Bench::runProcess(driver, arguments).wallMs; },
            [&] { return Bench::runProcess(diff, diffArguments).wallMs; });
        std::printf(
            "%d processor%s pinned, velmora on %d thread%s, diff -rq on one: velmora %.1f ms, "
            "diff -rq %.1f ms, ratio %s   (goal: at most 1.00)\n  %s\n",
            processors, processors == 1 ? "" : "s", processors, processors == 1 ? "" : "s",
            Bench::spreadOf(rounds.a).median, Bench::spreadOf(rounds.b).median,
            Bench::spreadText(rounds.ratio()).constData(), load.text().constData());
    }
    return 0;
}
