// Diffs two generated files of 5,000 lines (light: 50 changed hunks; heavy: 1,000) with
// the application's line diff, with `diff -u` and with the textbook (m+1) x (n+1) table,
// each as a whole process from exec to exit, in alternating rounds. Checks first that
// the application's output is the table's, line for line. Prints times, the spread of
// the per-round ratios, and each process's peak memory beside that of a process that
// only reads the files, so that the difference is what the diff itself holds.
//
// Usage: bench_diff [pairs]

#include "../support/bench_rounds.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int lineCount = 5000;

QByteArray line(QRandomGenerator &random, int n)
{
    static const char *const words[] = {"value", "count", "return", "if",    "else", "name",
                                        "index", "total", "left",   "right", "",     "}"};
    QByteArray text = "    ";
    const int length = int(random.bounded(6));
    for (int w = 0; w < length; ++w) {
        text += words[random.bounded(12)];
        text += ' ';
    }
    // Some lines repeat (blank lines, closing braces), as in code.
    if (n % 9 != 0)
        text += QByteArray::number(n);
    return text;
}

// Two files: the right one has `hunks` changed places, each removing, adding or
// replacing a few lines.
void makePair(const QString &left, const QString &right, int hunks, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QByteArray> a;
    for (int i = 0; i < lineCount; ++i)
        a.append(line(random, i));
    QList<QByteArray> b = a;
    const int spacing = lineCount / hunks;
    for (int h = hunks - 1; h >= 0; --h) {
        const int at = h * spacing + int(random.bounded(std::max(1, spacing - 4)));
        const int kind = int(random.bounded(3));
        const int size = 1 + int(random.bounded(3));
        if (kind != 1)
            b.remove(at, std::min<qsizetype>(size, b.size() - at));
        if (kind != 0)
            for (int k = 0; k < size; ++k)
                b.insert(at, "    changed " + QByteArray::number(h * 10 + k));
    }
    // Both sides keep 5,000 lines at most: the engine refuses more.
    while (b.size() > lineCount)
        b.removeLast();
    for (const auto &[path, lines] : {std::pair{left, a}, std::pair{right, b}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::exit(1);
        file.write(lines.join('\n'));
    }
}

QString driver()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_diff_driver");
}

Bench::ProcessRun run(const char *mode, const QString &left, const QString &right)
{
    return Bench::runProcess(driver(), {QString::fromLatin1(mode), left, right});
}

void compare(const char *label, const QString &left, const QString &right, int pairs)
{
    const QByteArray engine =
        Bench::runProcess(driver(), {QStringLiteral("engine"), left, right}, true).output;
    const QByteArray table =
        Bench::runProcess(driver(), {QStringLiteral("table"), left, right}, true).output;
    std::printf("%s: %lld diff lines, output identical to the table's: %s\n", label,
                static_cast<long long>(engine.count('\n')), engine == table ? "yes" : "NO");

    const QString diff = QStringLiteral("diff");
    const Bench::Pairs withDiff = Bench::alternate(
        pairs, [&] { return run("engine", left, right).wallMs; },
        [&] {
            return Bench::runProcess(diff, {QStringLiteral("-u"), left, right}).wallMs;
        });
    std::printf("  velmora %8.2f ms   diff -u %8.2f ms   ratio %s\n",
                Bench::spreadOf(withDiff.a).median, Bench::spreadOf(withDiff.b).median,
                Bench::spreadText(withDiff.ratio()).constData());
    const Bench::Pairs withTable = Bench::alternate(
        pairs, [&] { return run("engine", left, right).wallMs; },
        [&] { return run("table", left, right).wallMs; });
    std::printf("  velmora %8.2f ms   table   %8.2f ms   ratio %s\n",
                Bench::spreadOf(withTable.a).median, Bench::spreadOf(withTable.b).median,
                Bench::spreadText(withTable.ratio()).constData());
    const double read = run("read", left, right).peakMiB;
    const double velmora = run("engine", left, right).peakMiB;
    const double plain = run("table", left, right).peakMiB;
    std::printf("  peak memory: reading alone %.1f MiB; velmora %.1f MiB (+%.1f); table %.1f "
                "MiB (+%.1f)\n",
                read, velmora, velmora - read, plain, plain - read);
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir dir;
    const QString at = dir.path() + QLatin1Char('/');
    makePair(at + QStringLiteral("light-a"), at + QStringLiteral("light-b"), 50, 1);
    makePair(at + QStringLiteral("heavy-a"), at + QStringLiteral("heavy-b"), 1000, 2);
    std::printf("whole processes, %d alternating pairs each; ratio = velmora / peer per round, "
                "min / median / max\n",
                std::max(pairs, Bench::minimumPairs));
    compare("light (50 hunks)", at + QStringLiteral("light-a"), at + QStringLiteral("light-b"),
            pairs);
    compare("heavy (1,000 hunks)", at + QStringLiteral("heavy-a"), at + QStringLiteral("heavy-b"),
            pairs);
    std::printf("load average during the run: %s\n", Bench::loadAverage().constData());
    return 0;
}
