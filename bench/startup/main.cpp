// Start-up as a user meets it: from the exec of the program as shipped (its real main,
// with the hand-over check to a running instance on a session bus of the benchmark's
// own) to the rows of the shown folder painted complete, with ten saved tabs and a
// folder of 10,000 files in the active one, beside a bare Qt window (a menu bar and a
// label in Latin text, linking nothing but Qt Widgets) from its exec to its first
// paint. "Complete" is judged from the pixels the program put in its window once a
// paint is over (VELMORA_REPORT_PAINTED_ROWS): every row wholly on screen has drawn
// something in each shown column's cell, and in the name column both where its picture
// goes and after it; that a picture, not the name, stands in the picture's place is
// asked of the model (pixels cannot tell). The shown columns are those of the default
// layout (name, date modified, size; Created and Kind are hidden by default and so not
// looked at); what is drawn is not read back as text. Each start is a fresh process with the same
// settings folder; the two take turns round by round, on one processor, on two, then on all this
// process was given (both sides pinned alike). Prints wall time, processor time and peak memory up
// to that paint, with the spread of the per-round ratios, the goals beside them, the processors
// pinned and the machine's load before and after. Usage: bench_startup [pairs] [files]   (uses
// $DISPLAY when set, else offscreen)
//        bench_startup --keep FOLDER [files]: makes the same settings and folders in
//        FOLDER and prints the environment to start velmora in, for profiling one start
//        by hand.

#include "../support/bench_folder.h"
#include "../support/bench_paint_report.h"
#include "app/saved_tabs.h"
#include "core/user_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int defaultPairs = 7;
constexpr int defaultFiles = 10000;
constexpr int savedTabs = 10;
// The most the ratios' medians may be: Velmora's start to complete rows against the
// bare window's first paint.
constexpr double wallGoal = 1.3;
constexpr double processorGoal = 1.5;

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
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return {{"HOME", home.path()},
            {"XDG_CONFIG_HOME", config},
            {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))},
            {"XDG_CACHE_HOME", home.filePath(QStringLiteral("cache"))},
            {"XDG_RUNTIME_DIR", runtime},
            {"VELMORA_REPORT_PAINTED_ROWS", QString::number(files)}};
}

// A private session bus for the starts, ended with the benchmark.
class SessionBus
{
public:
    bool start()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return false;
        const QByteArray address = m_daemon.readLine().trimmed();
        if (address.isEmpty())
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return true;
    }
    bool isRunning() const { return m_daemon.state() == QProcess::Running; }
    ~SessionBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

private:
    QProcess m_daemon;
};

// The processors a round of starts runs on: the first one or two this process was
// given, or all of them (0).
struct Processors
{
    const char *name;
    int wanted;
};

struct Figures
{
    std::vector<Bench::PaintReport> ours;
    std::vector<Bench::PaintReport> theirs;
};

Figures runPairs(const QString &velmora, const QString &bare, int pairs)
{
    // Each program once first, so that both find their libraries in the page cache.
    (void)start(velmora);
    (void)start(bare);
    Figures figures;
    (void)Bench::alternate(
        pairs,
        [&] {
            figures.ours.push_back(start(velmora));
            return 0.0;
        },
        [&] {
            figures.theirs.push_back(start(bare));
            return 0.0;
        });
    return figures;
}

void printFigures(const Figures &figures)
{
    const auto failed = [](const std::vector<Bench::PaintReport> &reports) {
        return std::any_of(reports.cbegin(), reports.cend(),
                           [](const Bench::PaintReport &s) { return !s.ok; });
    };
    if (failed(figures.ours) || failed(figures.theirs))
        std::printf("  some starts failed: their pairs are left out\n");
    std::printf("  %-18s %-3s %9s %9s   %-38s %s\n", "median", "", "velmora", "bare Qt",
                "velmora / bare per round: min/med/max", "goal (median)");
    const struct
    {
        const char *name;
        double Bench::PaintReport::*field;
        const char *unit;
        double goal; // 0: none
    } rows[] = {{"wall time", &Bench::PaintReport::wallMs, "ms", wallGoal},
                {"processor time", &Bench::PaintReport::cpuMs, "ms", processorGoal},
                {"peak memory", &Bench::PaintReport::peakMiB, "MiB", 0}};
    for (const auto &row : rows) {
        Bench::Pairs p;
        for (size_t i = 0; i < figures.ours.size(); ++i) {
            // A failed start has no figures: its zero would read as the best round.
            if (!figures.ours[i].ok || !figures.theirs[i].ok)
                continue;
            p.a.push_back(figures.ours[i].*row.field);
            p.b.push_back(figures.theirs[i].*row.field);
        }
        const Bench::Spread ratio = p.ratio();
        QByteArray goal = "-";
        if (row.goal > 0)
            goal = "at most " + QByteArray::number(row.goal, 'f', 2) +
                   (ratio.median <= row.goal ? ": met" : ": missed");
        std::printf("  %-18s %-3s %9.1f %9.1f   %-38s %s\n", row.name, row.unit,
                    Bench::spreadOf(p.a).median, Bench::spreadOf(p.b).median,
                    Bench::spreadText(ratio).constData(), goal.constData());
    }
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

    // The hand-over check asks the session bus whether Velmora runs already: a bus of
    // the benchmark's own, so that it finds none, as on a user's first start.
    SessionBus bus;
    if (!bus.start())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const QString velmora = QStringLiteral(VELMORA_EXECUTABLE);
    const QString bare =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_bare");
    std::printf("start-up from exec to complete rows painted (velmora) and to the first paint "
                "(bare Qt window): %d saved tabs, %d files shown, %d alternating pairs per "
                "setting (%s, %s)\n",
                savedTabs, files, std::max(pairs, Bench::minimumPairs),
                display ? "display" : "offscreen",
                bus.isRunning() ? "a session bus of its own" : "no session bus");
    const Processors settings[] = {
        {"one processor", 1}, {"two processors", 2}, {"all processors", 0}};
    for (const Processors &setting : settings) {
        const int given =
            setting.wanted > 0 ? Bench::pinProcessors(setting.wanted) : Bench::unpinProcessors();
        if (setting.wanted > 0 && given < setting.wanted)
            continue;
        const QByteArray loadBefore = Bench::loadAverage();
        const Figures figures = runPairs(velmora, bare, pairs);
        std::printf("%s (%d pinned), load average before %s, after %s\n", setting.name, given,
                    loadBefore.constData(), Bench::loadAverage().constData());
        printFigures(figures);
    }
    (void)Bench::unpinProcessors();
    return 0;
}
