// Diffs pairs of generated files of 1,000 and 5,000 lines (light: one changed place in
// 100 lines; heavy: one in 5) with the application's line diff (bench_diff_driver) and
// with `diff`, each as a whole process from exec to exit, in alternating rounds. The
// peer is `diff` with the line formats that print what the driver prints (every line
// with its marker), and the driver's output is checked to be byte for byte `diff`'s and
// the textbook table's. `diff -u` is timed too, for reference only: it prints the
// changed places with three lines around each, which is less to write. Prints times, the
// spread of the per-round ratios beside the goal (at most 1.0), and each process's peak
// memory beside that of a process that only reads the files.
//
// Usage: bench_diff [pairs]

#include "../support/bench_rounds.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The most lines a side may have: the engine refuses more.
constexpr int maxLines = 5000;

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

// Two files of `lineCount` lines at most: the right one has `hunks` changed places, each
// removing, adding or replacing a few lines. Both end with the same line and no line
// feed after it, so that each has as many lines as it has line feeds and one (a line
// feed after the last line would count as an empty line more).
void makePair(const QString &left, const QString &right, int lineCount, int hunks, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QByteArray> a;
    for (int i = 0; i + 1 < lineCount; ++i)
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
    while (b.size() + 1 > lineCount)
        b.removeLast();
    a.append("    end");
    b.append("    end");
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

// What `diff` prints with line formats that give the driver's lines.
QStringList lineFormatArguments(const QString &left, const QString &right)
{
    return {QStringLiteral("--unchanged-line-format= %L"), QStringLiteral("--old-line-format=-%L"),
            QStringLiteral("--new-line-format=+%L"), left, right};
}

void printRatio(const char *peer, const Bench::Pairs &pairs, const char *goal)
{
    std::printf("  velmora %7.2f ms   %-22s %7.2f ms   ratio %s%s\n",
                Bench::spreadOf(pairs.a).median, peer, Bench::spreadOf(pairs.b).median,
                Bench::spreadText(pairs.ratio()).constData(), goal);
}

void compare(const char *label, const QString &left, const QString &right, int pairs)
{
    const QByteArray engine =
        Bench::runProcess(driver(), {QStringLiteral("engine"), left, right}, true).output;
    const QByteArray table =
        Bench::runProcess(driver(), {QStringLiteral("table"), left, right}, true).output;
    const QString diff = QStringLiteral("diff");
    const QByteArray formatted =
        Bench::runProcess(diff, lineFormatArguments(left, right), true).output;
    std::printf("%s: %lld diff lines; output byte for byte diff's with the line formats: %s, "
                "the table's: %s\n",
                label, static_cast<long long>(engine.count('\n')),
                engine == formatted ? "yes" : "NO", engine == table ? "yes" : "NO");

    Bench::Pairs processorTime;
    const Bench::Pairs withDiff = Bench::alternate(
        pairs,
        [&] {
            const Bench::ProcessRun ours = run("engine", left, right);
            processorTime.a.push_back(ours.cpuMs);
            return ours.wallMs;
        },
        [&] {
            const Bench::ProcessRun theirs =
                Bench::runProcess(diff, lineFormatArguments(left, right));
            processorTime.b.push_back(theirs.cpuMs);
            return theirs.wallMs;
        });
    printRatio("diff (line formats)", withDiff, "   (goal: at most 1.00)");
    std::printf("  processor time: velmora %.2f ms, diff %.2f ms, ratio %s\n",
                Bench::spreadOf(processorTime.a).median, Bench::spreadOf(processorTime.b).median,
                Bench::spreadText(processorTime.ratio()).constData());
    const Bench::Pairs withUnified = Bench::alternate(
        pairs, [&] { return run("engine", left, right).wallMs; },
        [&] {
            return Bench::runProcess(diff, {QStringLiteral("-u"), left, right}).wallMs;
        });
    printRatio("diff -u (less output)", withUnified, "");
    const Bench::Pairs withTable = Bench::alternate(
        pairs, [&] { return run("engine", left, right).wallMs; },
        [&] { return run("table", left, right).wallMs; });
    printRatio("textbook table", withTable, "");
    const double read = run("read", left, right).peakMiB;
    const double velmora = run("engine", left, right).peakMiB;
    const double peer = Bench::runProcess(diff, lineFormatArguments(left, right)).peakMiB;
    // A started program's peak counts from the pages of the process that started it:
    // a figure at that floor says only that the program stayed below it.
    const double floor = Bench::runProcess(QStringLiteral("true"), {}).peakMiB;
    std::printf("  peak memory: reading alone %.1f MiB; velmora %.1f MiB (+%.1f); diff %.1f MiB; "
                "a program that does nothing %.1f MiB (below it, figures read as it)\n",
                read, velmora, velmora - read, peer, floor);
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const Bench::LoadSpan load;
    const int pairs = std::max(argc > 1 ? atoi(argv[1]) : 30, Bench::minimumPairs);
    QTemporaryDir dir;
    const QString at = dir.path() + QLatin1Char('/');
    std::printf("whole processes, %d alternating pairs each; ratio = velmora / peer per round, "
                "min / median / max; the same processors for both\n",
                pairs);
    quint32 seed = 1;
    for (const int lines : {1000, maxLines}) {
        for (const auto &[name, every] : {std::pair{"light", 100}, std::pair{"heavy", 5}}) {
            const int hunks = lines / every;
            const QString left = at + QStringLiteral("%1-%2-a").arg(QLatin1String(name)).arg(lines);
            const QString right =
                at + QStringLiteral("%1-%2-b").arg(QLatin1String(name)).arg(lines);
            makePair(left, right, lines, hunks, seed++);
            const QByteArray label = QByteArray::number(lines) + " lines, " + name + " (" +
                                     QByteArray::number(hunks) + " changed places)";
            compare(label.constData(), left, right, pairs);
        }
    }
    std::printf("%d processor(s) as given, not pinned; %s\n", Bench::processorsNow(),
                load.text().constData());
    return 0;
}
