// Searches a generated tree of 200,000 files by name and by content and compares the
// times with `find -iname`, `grep -rli` and `rg -il` (where installed), the tools a user
// would otherwise reach for. Velmora runs as a whole process too (bench_search_driver
// prints the paths it finds, as the tools do), each timed from exec to exit in
// alternating rounds, first all on one processor, then all on every processor, with
// the tree in the page cache. Prints times, match counts and the spread of the ratios.
//
// Usage: bench_search [files] [pairs]

#include "../support/bench_folder.h"
#include "../support/bench_rounds.h"
#include "core/file_search.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int defaultFiles = 200000;
constexpr int filesPerFolder = 100;
constexpr int foldersPerGroup = 20;
constexpr int defaultPairs = 5;

const char *const words[] = {"alpha", "budget", "summary", "draft",  "notes", "invoice",
                             "photo", "backup", "config",  "readme", "todo",  "minutes"};

QByteArray fileText(int i)
{
    QByteArray text;
    for (int line = 0; line < 6; ++line) {
        text += "Line ";
        text += QByteArray::number(line);
        text += " of file ";
        text += QByteArray::number(i);
        text += ": ";
        text += words[(i + line) % 12];
        text += ' ';
        text += words[(i * 7 + line) % 12];
        text += " and some ordinary words to read past.\n";
    }
    if (i % 97 == 0)
        text += "The quarterly figures are attached.\n";
    if (i % 20 == 0)
        text += "日本語のメモ：会議は明日です。\n";
    return text;
}

// Folders of a hundred files, twenty folders to a group; one name in fifty holds
// "Report" in some letter case.
void fillTree(const QByteArray &root, int count)
{
    for (int i = 0; i < count; ++i) {
        const int folder = i / filesPerFolder;
        const QByteArray group = root + "/group-" + QByteArray::number(folder / foldersPerGroup);
        const QByteArray dir = group + "/folder-" + QByteArray::number(folder);
        if (i % filesPerFolder == 0) {
            ::mkdir(group.constData(), 0755);
            ::mkdir(dir.constData(), 0755);
        }
        QByteArray name = dir + '/' + words[i % 12] + '-' + QByteArray::number(i);
        if (i % 50 == 0)
            name += i % 100 == 0 ? "-Report" : "-report";
        name += i % 3 == 0 ? ".md" : ".txt";
        Bench::writeNewFile(name, fileText(i));
    }
}

struct Contender
{
    QString label;
    QString program;
    QStringList arguments;
};

// How many lines a contender prints: the matches it found.
qsizetype matches(const Contender &c)
{
    return Bench::runProcess(c.program, c.arguments, true).output.count('\n');
}

// Alternating whole-process rounds of Velmora and a tool doing the same search on the
// same processors; prints the medians and the spread of the per-round ratio.
void compare(const Contender &velmora, const Contender &tool, int pairs)
{
    const Bench::LoadSpan load;
    const Bench::Pairs rounds = Bench::alternate(
        pairs, [&] { return Bench::runProcess(velmora.program, velmora.arguments).wallMs; },
        [&] { return Bench::runProcess(tool.program, tool.arguments).wallMs; });
    std::printf("  %-26s %8.1f ms (%lld found)  %-14s %8.1f ms (%lld found)  ratio %s   "
                "(goal: at most 1.00)\n  %-26s %s\n",
                velmora.label.toUtf8().constData(), Bench::spreadOf(rounds.a).median,
                static_cast<long long>(matches(velmora)), tool.label.toUtf8().constData(),
                Bench::spreadOf(rounds.b).median, static_cast<long long>(matches(tool)),
                Bench::spreadText(rounds.ratio()).constData(), "", load.text().constData());
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : defaultFiles;
    const int pairs = argc > 2 ? std::max(1, atoi(argv[2])) : defaultPairs;
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    std::printf("creating %d files...\n", count);
    fillTree(root, count);
    const QString driver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_search_driver");
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    const auto velmora = [&](const char *label, const char *match, const QString &text,
                             int threads) {
        return Contender{QString::fromUtf8(label),
                         driver,
                         {QString::fromUtf8(match), text, dir.path(), QString::number(threads)}};
    };
    const auto tool = [](const char *label, const QString &program, const QStringList &arguments) {
        return Contender{QString::fromUtf8(label), program, arguments};
    };

    // The tree is in the page cache for every contender.
    (void)matches(velmora("", "content", QStringLiteral("quarterly"), 0));
    std::printf("whole processes, %d alternating pairs each; ratio = velmora / tool per round, "
                "min / median / max\n",
                std::max(pairs, Bench::minimumPairs));
    const int all = Bench::unpinProcessors();
    for (const int processors : {1, all}) {
        if (processors == 1)
            Bench::pinProcessors(1);
        else
            Bench::unpinProcessors();
        const int threads = processors;
        std::printf("%d processor%s pinned, velmora on %d thread%s%s\n", processors,
                    processors == 1 ? "" : "s", threads, threads == 1 ? "" : "s",
                    processors == 1 ? "" : " (find and grep use one)");
        compare(velmora("name search", "name", QStringLiteral("report"), threads),
                tool("find -iname", QStringLiteral("find"),
                     {dir.path(), QStringLiteral("-iname"), QStringLiteral("*report*")}),
                pairs);
        const Contender content =
            velmora("content search", "content", QStringLiteral("quarterly"), threads);
        compare(content,
                tool("grep -rli", QStringLiteral("grep"),
                     {QStringLiteral("-rli"), QStringLiteral("quarterly"), dir.path()}),
                pairs);
        if (!rg.isEmpty())
            compare(content,
                    tool("rg -il", rg,
                         {QStringLiteral("-il"), QStringLiteral("-j%1").arg(threads),
                          QStringLiteral("quarterly"), dir.path()}),
                    pairs);
        const Contender japanese =
            velmora("Japanese content search", "content", QStringLiteral("会議"), threads);
        compare(japanese,
                tool("grep -rli", QStringLiteral("grep"),
                     {QStringLiteral("-rli"), QStringLiteral("会議"), dir.path()}),
                pairs);
    }
    if (rg.isEmpty())
        std::printf("rg is not installed: no rows for it\n");
    return 0;
}
