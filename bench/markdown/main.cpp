// Markdown to HTML as whole processes beside cmark, the reference C implementation a user
// would otherwise run: the same file, each program started, converting and exiting in
// alternating rounds. Prints the per-round ratios of wall and processor time, the peak
// memory of both, the ratio of instructions under callgrind (when valgrind is
// installed), and how many bytes the converter allocates for its input.

#include "../support/bench_rounds.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A document of the kinds of blocks notes and READMEs are made of, repeated to `bytes`.
QByteArray sampleDocument(qsizetype bytes)
{
    const QString unit = QStringLiteral(
        "# Heading %1\n\n"
        "A paragraph with **bold**, *italic*, `code`, ~~struck~~ and a "
        "[link](https://example.org/%1).\n"
        "It goes on over a second line with ![an image](img/%1.png) and plain words to fill it.\n\n"
        "- first item\n- second item with __bold__\n- third item\n\n"
        "1. one\n2. two\n\n"
        "> a quoted line\n> and another\n\n"
        "```cpp\nint value = %1 < 2 && true;\n```\n\n"
        "| Name | Size |\n|------|-----:|\n| a.txt | %1 |\n| b.txt | 7 |\n\n"
        "日本語の段落です。**太字**と*斜体*。\n\n---\n\n");
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += unit.arg(i);
    return text.toUtf8();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Instructions a whole process executes, counted by callgrind; 0 when it cannot run.
double instructions(const QString &valgrind, const QStringList &command)
{
    QProcess process;
    process.start(valgrind, QStringList{QStringLiteral("--tool=callgrind"),
                                        QStringLiteral("--callgrind-out-file=/dev/null")} +
                                command);
    process.closeWriteChannel();
    if (!process.waitForFinished(600000))
        return 0;
    const QString log = QString::fromLocal8Bit(process.readAllStandardError());
    const auto match = QRegularExpression(QStringLiteral("Collected : ([0-9]+)")).match(log);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Before the document is made, so that the converters' peak memory is their own.
    Bench::startSpawner();
    const int rounds = argc > 1 ? std::max(Bench::minimumPairs, std::atoi(argv[1])) : 9;
    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    if (cmark.isEmpty()) {
        std::printf("cmark is not installed (scripts/install-deps installs it)\n");
        return 0;
    }
    QTemporaryDir scratch;
    const QString document = scratch.filePath(QStringLiteral("sample.md"));
    const QByteArray markdown = sampleDocument(5 * 1000 * 1000);
    if (!writeFile(document, markdown))
        return 1;
    const QString ours = QStringLiteral(VELMORA_MARKDOWN_DRIVER);
    const QStringList arguments{document};
    // Both converters work on one thread, so both get one processor.
    const int pinned = Bench::pinProcessors(1);
    std::printf("Markdown to HTML, %.1f MB document, whole processes, %d alternating rounds, "
                "%d processor pinned\n",
                double(markdown.size()) / 1e6, rounds, pinned);

    // One run of each first, so that both find their libraries in the page cache.
    if (Bench::runProcess(ours, arguments).status != 0 ||
        Bench::runProcess(cmark, arguments).status != 0) {
        std::printf("a converter failed\n");
        return 1;
    }
    const Bench::LoadSpan load;
    std::vector<double> wall, processor;
    std::vector<double> ourPeak, theirPeak, ourWall, theirWall;
    for (int i = 0; i < rounds; ++i) {
        const Bench::ProcessRun a = Bench::runProcess(ours, arguments);
        const Bench::ProcessRun b = Bench::runProcess(cmark, arguments);
        wall.push_back(a.wallMs / b.wallMs);
        processor.push_back(a.cpuMs / b.cpuMs);
        ourWall.push_back(a.wallMs);
        theirWall.push_back(b.wallMs);
        ourPeak.push_back(a.peakMiB);
        theirPeak.push_back(b.peakMiB);
    }
    std::printf("  wall time, ours / cmark:      %s (min / median / max)   (goal: at most 1.00)\n",
                Bench::spreadText(Bench::spreadOf(wall)).constData());
    std::printf("  processor time, ours / cmark: %s (min / median / max)\n",
                Bench::spreadText(Bench::spreadOf(processor)).constData());
    std::printf("  wall time, median: ours %.1f ms, cmark %.1f ms\n",
                Bench::spreadOf(ourWall).median, Bench::spreadOf(theirWall).median);
    std::printf("  peak memory, median: ours %.1f MiB, cmark %.1f MiB\n",
                Bench::spreadOf(ourPeak).median, Bench::spreadOf(theirPeak).median);
    std::printf("  %s\n", load.text().constData());

    // Allocations: the driver that counts them prints the sum on standard error.
    QProcess counting;
    counting.setStandardOutputFile(QProcess::nullDevice());
    counting.start(QStringLiteral(VELMORA_MARKDOWN_ALLOCATIONS), {document});
    if (counting.waitForFinished(120000)) {
        const QString line = QString::fromLocal8Bit(counting.readAllStandardError());
        const auto match =
            QRegularExpression(QStringLiteral("allocated ([0-9]+) bytes")).match(line);
        if (match.hasMatch())
            std::printf("  allocated: %.2f x the input's size\n",
                        match.captured(1).toDouble() / double(markdown.size()));
    }

    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty() || qEnvironmentVariableIsSet("BENCH_NO_CALLGRIND")) {
        std::printf("  instructions: valgrind not run\n");
        return 0;
    }
    // A smaller document keeps callgrind's run short; start-up weighs a little more.
    const QString small = scratch.filePath(QStringLiteral("small.md"));
    if (!writeFile(small, sampleDocument(1000 * 1000)))
        return 1;
    const double ourInstructions =
        instructions(valgrind, {QStringLiteral(VELMORA_MARKDOWN_DRIVER), small});
    const double theirInstructions = instructions(valgrind, {cmark, small});
    if (ourInstructions > 0 && theirInstructions > 0)
        std::printf("  instructions (callgrind, 1 MB, whole process), ours / cmark: %.2fx "
                    "(%.0f M against %.0f M)\n",
                    ourInstructions / theirInstructions, ourInstructions / 1e6,
                    theirInstructions / 1e6);
    return 0;
}
