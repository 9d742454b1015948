// Searches a generated tree of 200,000 files by name and by content and compares the
// times with `find -iname` and `grep -rl`, the tools a user would otherwise reach for.
// Every contender runs on the same processors (the affinity is set before anything
// starts, and the tools inherit it) with the tree in the page cache. Prints times,
// match counts and ratios.

#include "../support/bench_measure.h"
#include "core/file_search.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int defaultFiles = 200000;
constexpr int filesPerFolder = 100;
constexpr int foldersPerGroup = 20;
constexpr int rounds = 3;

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
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        const QByteArray text = fileText(i);
        (void)!::write(fd, text.constData(), size_t(text.size()));
        ::close(fd);
    }
}

template <typename F> double bestMilliseconds(F run)
{
    run(); // warm-up: the tree is in the page cache for every contender
    return Bench::bestMilliseconds(rounds, run);
}

struct ToolRun
{
    double milliseconds = 0;
    qsizetype lines = 0;
};

ToolRun tool(const QString &program, const QStringList &arguments)
{
    ToolRun run;
    run.milliseconds = bestMilliseconds([&] {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(-1);
        run.lines = process.readAllStandardOutput().count('\n');
    });
    return run;
}

int pinProcessors(int wanted)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int count = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && count < wanted; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++count;
        }
    sched_setaffinity(0, sizeof chosen, &chosen);
    return count;
}

void report(const char *what, double ours, qsizetype ourCount, const char *toolName,
            const ToolRun &other, double goal)
{
    std::printf("%-16s velmora %8.1f ms (%lld found)   %-10s %8.1f ms (%lld found)   "
                "ratio %.2f (goal <= %.1f)\n",
                what, ours, static_cast<long long>(ourCount), toolName, other.milliseconds,
                static_cast<long long>(other.lines), ours / other.milliseconds, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : defaultFiles;
    const int processors = pinProcessors(argc > 2 ? std::max(1, atoi(argv[2])) : 3);
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    std::printf("creating %d files...\n", count);
    fillTree(root, count);
    std::printf("%d processors for every contender\n", processors);

    Core::FileSearchQuery query;
    query.roots = {dir.path()};
    query.limit = count; // the tools list every match, so ours does too
    query.threads = processors;

    qsizetype found = 0;
    query.text = QStringLiteral("report");
    const double name = bestMilliseconds([&] { found = Core::searchFiles(query).paths.size(); });
    const ToolRun find = tool(QStringLiteral("find"),
                              {dir.path(), QStringLiteral("-iname"), QStringLiteral("*report*")});
    report("name search", name, found, "find -iname", find, 1.2);

    query.text = QStringLiteral("quarterly");
    query.match = Core::FileSearchMatch::NameOrContent;
    const double content = bestMilliseconds([&] { found = Core::searchFiles(query).paths.size(); });
    const ToolRun grep = tool(QStringLiteral("grep"),
                              {QStringLiteral("-rl"), QStringLiteral("quarterly"), dir.path()});
    report("content search", content, found, "grep -rl", grep, 1.5);
    const ToolRun grepCaseless = tool(
        QStringLiteral("grep"), {QStringLiteral("-rli"), QStringLiteral("quarterly"), dir.path()});
    report("", content, found, "grep -rli", grepCaseless, 1.5);

    query.text = QStringLiteral("会議");
    const double japanese =
        bestMilliseconds([&] { found = Core::searchFiles(query).paths.size(); });
    const ToolRun grepJapanese =
        tool(QStringLiteral("grep"), {QStringLiteral("-rl"), QStringLiteral("会議"), dir.path()});
    report("Japanese text", japanese, found, "grep -rl", grepJapanese, 1.5);
    return 0;
}
