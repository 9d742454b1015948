// Start-up as a user meets it: from the exec of the program to the rows of the shown
// folder painted, with ten saved tabs and a folder of 10,000 files in the active one,
// beside a bare Qt window (a menu bar and a label, linking nothing but Qt Widgets) from
// its exec to its first paint. Each start is a fresh process with the same settings
// folder; the two take turns round by round. Prints wall time, processor time and
// peak memory up to that paint, with the spread of the per-round ratios.
// Usage: bench_startup [pairs] [files]   (uses $DISPLAY when set, else offscreen)
//        bench_startup --keep FOLDER [files]: makes the same settings and folders in
//        FOLDER and prints the environment to start bench_startup_app in, for profiling
//        one start by hand.

#include "../support/bench_folder.h"
#include "../support/bench_paint_report.h"
#include "app/saved_tabs.h"
#include "core/user_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int defaultPairs = 7;
constexpr int defaultFiles = 10000;
constexpr int savedTabs = 10;

Bench::PaintReport start(const QString &program)
{
    return Bench::readPaintReport(Bench::runProcess(program, {}, true));
}

// Ten tabs, each on a folder of its own; the last one, active, on the large folder.
void saveTabs(const QString &settingsFile, const QString &base, int files)
{
    App::SavedTabsState state;
    for (int i = 0; i < savedTabs; ++i) {
        const QString folder = base + QStringLiteral("/tab-%1").arg(i);
        QDir().mkpath(folder);
        const bool shown = i == savedTabs - 1;
        Bench::fillFolder(folder, shown ? files : 20);
        App::SavedTab tab;
        tab.rootPath = folder;
        tab.currentPath = folder;
        state.tabs.append(tab);
    }
    state.activeIndex = savedTabs - 1;
    Core::UserDefaults defaults(settingsFile);
    defaults.setValue(QString::fromLatin1(App::savedTabsKey), App::encodeSavedTabs(state));
    (void)defaults.flush();
}

// The settings and folders of a start in `home`; the environment that starts in them.
QList<QPair<QByteArray, QString>> prepareHome(const QDir &home, int files)
{
    const QString config = home.filePath(QStringLiteral("config"));
    saveTabs(config + QStringLiteral("/Velmora/settings.json"),
             home.filePath(QStringLiteral("folders")), files);
    return {{"HOME", home.path()},
            {"XDG_CONFIG_HOME", config},
            {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))},
            {"XDG_CACHE_HOME", home.filePath(QStringLiteral("cache"))},
            {"BENCH_STARTUP_ROWS", QString::number(files)}};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--keep") == 0) {
        QCoreApplication app(argc, argv);
        QDir().mkpath(QString::fromLocal8Bit(argv[2]));
        const QDir home(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
        const int files = argc > 3 ? std::max(1, atoi(argv[3])) : defaultFiles;
        for (const auto &[name, value] : prepareHome(home, files))
            std::printf("%s=%s\n", name.constData(), value.toLocal8Bit().constData());
        return 0;
    }
    Bench::startSpawner();
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : defaultPairs;
    const int files = argc > 2 ? std::max(1, atoi(argv[2])) : defaultFiles;
    QTemporaryDir home;
    // Both children start in the same surroundings, away from the real home.
    for (const auto &[name, value] : prepareHome(QDir(home.path()), files))
        qputenv(name.constData(), QFile::encodeName(value));
    const bool display = qEnvironmentVariableIsSet("DISPLAY");
    if (!display)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    const QString dir = QCoreApplication::applicationDirPath();
    const QString velmora = dir + QStringLiteral("/bench_startup_app");
    const QString bare = dir + QStringLiteral("/bench_startup_bare");
    // Each program once first, so that both find their libraries in the page cache.
    (void)start(velmora);
    (void)start(bare);
    std::vector<Bench::PaintReport> ours;
    std::vector<Bench::PaintReport> theirs;
    (void)Bench::alternate(
        pairs,
        [&] {
            ours.push_back(start(velmora));
            return 0.0;
        },
        [&] {
            theirs.push_back(start(bare));
            return 0.0;
        });
    const bool failed = std::any_of(ours.cbegin(), ours.cend(),
                                    [](const Bench::PaintReport &s) { return !s.ok; }) ||
                        std::any_of(theirs.cbegin(), theirs.cend(),
                                    [](const Bench::PaintReport &s) { return !s.ok; });
    std::printf("start-up from exec to painted, %d saved tabs, %d files shown, %zu alternating "
                "pairs (%s)%s\n",
                savedTabs, files, ours.size(), display ? "display" : "offscreen",
                failed ? "; some starts failed" : "");
    std::printf("  %-22s %9s %9s   %s\n", "median", "velmora", "bare Qt",
                "velmora / bare per round: min / median / max");
    const struct
    {
        const char *name;
        double Bench::PaintReport::*field;
        const char *unit;
    } rows[] = {{"wall time", &Bench::PaintReport::wallMs, "ms"},
                {"processor time", &Bench::PaintReport::cpuMs, "ms"},
                {"peak memory", &Bench::PaintReport::peakMiB, "MiB"}};
    for (const auto &row : rows) {
        Bench::Pairs p;
        for (size_t i = 0; i < ours.size(); ++i) {
            p.a.push_back(ours[i].*row.field);
            p.b.push_back(theirs[i].*row.field);
        }
        std::printf("  %-18s %-3s %9.1f %9.1f   %s\n", row.name, row.unit,
                    Bench::spreadOf(p.a).median, Bench::spreadOf(p.b).median,
                    Bench::spreadText(p.ratio()).constData());
    }
    std::printf("load average during the run: %s\n", Bench::loadAverage().constData());
    return 0;
}
