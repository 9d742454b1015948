// The command palette's speed. First, per keystroke of a typed word in English and in
// Japanese (kana as an input method commits them), with 10,000 folders indexed and the
// full command list: the time until the palette's list is made for the new text, and
// the time of the folder search that follows once typing pauses (the palette waits
// 200 ms before it asks). The goal for the list is one frame, 16 ms. Second, the index
// of a home folder with 1,000,000 entries: made off the main thread by
// bench_palette_index as a whole process, timed from exec to exit in alternating
// rounds beside `find ROOT -type d | wc -l` (both started through sh), with its memory
// per folder and the longest the main thread was held up while it was made.
//
// Usage: bench_palette [entries] [pairs]

#include "../support/bench_folder.h"
#include "../support/bench_rounds.h"
#include "palette/folder_index.h"
#include "palette/palette_command_list.h"
#include "palette/palette_model.h"
#include "palette/palette_usage_store.h"

#include "core/user_defaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int indexedFolders = 10000;
constexpr int keystrokeRounds = 30;
constexpr int defaultEntries = 1000000;
constexpr int defaultPairs = 5;
constexpr int filesPerFolder = 9;

const char *const englishWords[] = {"projects", "photos", "invoices", "backup",  "music",
                                    "drafts",   "notes",  "reports",  "archive", "clients"};
const char *const japaneseWords[] = {"資料",         "しりょう",     "シリョウ", "ｼﾘｮｳ",
                                     "写真",         "プロジェクト", "会議",     "請求書",
                                     "バックアップ", "メモ"};

QString folderName(int i)
{
    const QString word = i % 2 == 0 ? QString::fromUtf8(englishWords[(i / 2) % 10])
                                    : QString::fromUtf8(japaneseWords[(i / 2) % 10]);
    return word + QLatin1Char('-') + QString::number(i);
}

// 10,000 folders in a tree ten levels wide.
std::shared_ptr<Palette::FolderIndex> memoryIndex()
{
    auto index = std::make_shared<Palette::FolderIndex>(QStringLiteral("/home/user"));
    for (int i = 1; i <= indexedFolders; ++i)
        index->add(quint32(i <= 10 ? 0 : (i - 1) / 10), folderName(i));
    index->squeeze();
    return index;
}

Palette::PaletteCommands fullCommandList()
{
    Palette::PaletteInputs in;
    in.activeFolder = QStringLiteral("/home/user/projects");
    for (int i = 0; i < 3; ++i)
        in.selection.append(QUrl::fromLocalFile(QStringLiteral("/home/user/f%1.txt").arg(i)));
    for (int i = 0; i < 10; ++i)
        in.customActions.append({QUuid::createUuid().toString(), QStringLiteral("Action %1").arg(i),
                                 QStringLiteral("echo {files}")});
    Sidebar::SidebarCategory category;
    for (int i = 0; i < 40; ++i) {
        Core::RegisteredDirectory folder;
        folder.path = QStringLiteral("/home/user/") + folderName(i);
        category.directories.append(folder);
    }
    in.categories = {category};
    for (int i = 0; i < 20; ++i)
        in.pinnedFiles.append(QStringLiteral("/home/user/pinned-%1.md").arg(i));
    for (int i = 0; i < 100; ++i)
        in.recentFiles.append(QStringLiteral("/home/user/recent-%1.txt").arg(i));
    Palette::PaletteActions actions;
    Palette::PaletteFileFacts facts{[](const QString &) { return true; },
                                    [](const QString &path) { return !path.contains(u'.'); },
                                    [](const QString &path) { return path.section(u'/', -1); }};
    return Palette::staticPaletteCommands(in, actions, facts);
}

struct KeystrokeTimes
{
    std::vector<double> list;
    std::vector<double> folders;
};

// Types the word one keystroke at a time into a new palette, round after round.
void typeWord(const QStringList &keystrokes, const Palette::PaletteCommands &commands,
              const Palette::FolderIndex &index, Palette::PaletteUsageStore &usage)
{
    std::vector<KeystrokeTimes> times(keystrokes.size());
    Palette::PaletteActions actions;
    for (int round = 0; round < keystrokeRounds; ++round) {
        Palette::PaletteModel model(
            commands, nullptr,
            [&](const QString &q) { return std::optional(Palette::askAICommand(q, actions)); },
            usage);
        for (qsizetype k = 0; k < keystrokes.size(); ++k) {
            QElapsedTimer timer;
            timer.start();
            model.setQuery(keystrokes.at(k));
            (void)model.results().size();
            times[k].list.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            const QStringList found =
                index.search(Palette::PaletteModel::trimmed(keystrokes.at(k)), 100);
            (void)Palette::folderCommands(found, actions);
            times[k].folders.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    for (qsizetype k = 0; k < keystrokes.size(); ++k)
        std::printf("  %-16s list %s ms   folder search %s ms\n",
                    keystrokes.at(k).toUtf8().constData(),
                    Bench::spreadText(Bench::spreadOf(times[k].list), 3).constData(),
                    Bench::spreadText(Bench::spreadOf(times[k].folders), 3).constData());
}

// A home folder of `entries` items: one folder in ten, nine files in each, some hidden.
int fillHome(const QByteArray &root, int entries)
{
    int folders = 0;
    QByteArray parent = root;
    for (int made = 0; made < entries; ++folders) {
        const QByteArray name = (folders % 50 == 0 ? QByteArray(".hidden-") : QByteArray()) +
                                folderName(folders).toUtf8();
        const QByteArray dir = (folders % 20 == 0 ? root : parent) + '/' + name;
        if (::mkdir(dir.constData(), 0755) != 0)
            break;
        ++made;
        if (folders % 50 != 0)
            parent = dir;
        for (int f = 0; f < filesPerFolder && made < entries; ++f, ++made) {
            const QByteArray file = dir + "/file-" + QByteArray::number(f) + ".txt";
            Bench::writeNewFile(file);
        }
    }
    return folders;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const Bench::LoadSpan load;
    const int entries = argc > 1 ? std::max(1000, atoi(argv[1])) : defaultEntries;
    const int pairs = std::max(argc > 2 ? atoi(argv[2]) : defaultPairs, Bench::minimumPairs);

    QTemporaryDir scratch;
    Core::UserDefaults defaults(scratch.filePath(QStringLiteral("settings.json")));
    Palette::PaletteUsageStore usage(defaults);
    const Palette::PaletteCommands commands = fullCommandList();
    const auto index = memoryIndex();
    std::printf("per keystroke, %d folders indexed, %lld commands listed, %d rounds; "
                "min / median / max (goal for the list: 16 ms)\n",
                indexedFolders, static_cast<long long>(commands.size()), keystrokeRounds);
    std::printf("English, typed letter by letter:\n");
    typeWord({QStringLiteral("p"), QStringLiteral("pr"), QStringLiteral("pro"),
              QStringLiteral("proj"), QStringLiteral("proje"), QStringLiteral("projects")},
             commands, *index, usage);
    std::printf("Japanese, as the input method commits kana, then the word:\n");
    typeWord({QStringLiteral("し"), QStringLiteral("しり"), QStringLiteral("しりょ"),
              QStringLiteral("しりょう"), QStringLiteral("資料")},
             commands, *index, usage);

    QTemporaryDir home;
    const QByteArray root = QFile::encodeName(home.path());
    std::printf("creating a home folder of %d entries...\n", entries);
    const int folders = fillHome(root, entries);
    const QString driver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_palette_index");
    const QString quoted = QStringLiteral("'") + home.path() + QStringLiteral("'");
    const QStringList ours{QStringLiteral("-c"), QStringLiteral("'%1' %2").arg(driver, quoted)};
    // Every folder below the root but the hidden ones and what they hold, one byte each;
    // the index counts the root too.
    const QStringList find{
        QStringLiteral("-c"),
        QStringLiteral("find %1 -xdev -mindepth 1 -name '.*' -prune -o -type d -printf . | wc -c")
            .arg(quoted)};
    const auto counted = [](const QStringList &arguments) {
        return Bench::runProcess(QStringLiteral("sh"), arguments, true)
            .output.trimmed()
            .toLongLong();
    };
    // The tree is in the page cache for both.
    const qint64 findCount = counted(find) + 1;
    const qint64 ourCount = counted(ours);
    Bench::Pairs processorTime;
    const Bench::Pairs rounds = Bench::alternate(
        pairs,
        [&] {
            const Bench::ProcessRun run = Bench::runProcess(QStringLiteral("sh"), ours);
            processorTime.a.push_back(run.cpuMs);
            return run.wallMs;
        },
        [&] {
            const Bench::ProcessRun run = Bench::runProcess(QStringLiteral("sh"), find);
            processorTime.b.push_back(run.cpuMs);
            return run.wallMs;
        });
    std::printf("index of %lld folders (%d made; hidden ones and what they hold left out by both), "
                "whole processes, %d alternating pairs; find counted %lld: %s\n",
                static_cast<long long>(ourCount - 1), folders, pairs,
                static_cast<long long>(findCount - 1),
                ourCount == findCount ? "the same folders" : "DIFFERENT COUNTS");
    std::printf(
        "  wall time       velmora index %8.1f ms   find %8.1f ms   ratio velmora / find %s\n",
        Bench::spreadOf(rounds.a).median, Bench::spreadOf(rounds.b).median,
        Bench::spreadText(rounds.ratio()).constData());
    std::printf(
        "  processor time  velmora index %8.1f ms   find %8.1f ms   ratio velmora / find %s\n",
        Bench::spreadOf(processorTime.a).median, Bench::spreadOf(processorTime.b).median,
        Bench::spreadText(processorTime.ratio()).constData());
    const QString reportFile = scratch.filePath(QStringLiteral("report.txt"));
    (void)Bench::runProcess(driver, {home.path(), QStringLiteral("--report")}, false,
                            QFile::encodeName(reportFile));
    QFile report(reportFile);
    if (report.open(QIODevice::ReadOnly))
        std::printf("  %s", report.readAll().constData());
    std::printf("%d processor(s) as given, not pinned; %s\n", Bench::processorsNow(),
                load.text().constData());
    return 0;
}
