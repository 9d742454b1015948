// Main-thread time of moving a tab between two small folders in the assembled window,
// with the terminal pane shown (each folder has its own login shell) and with it
// hidden, in alternating rounds of the same moves in one process. For every move it
// takes the processor time the main thread spent in the move itself and in each event
// the loop delivered until the window settled, and prints the median and the slowest
// move of each kind. A move that takes the main thread longer than one frame (16 ms)
// is felt as a stall. Usage: bench_folder_change [moves per round]

#include "../support/bench_event_timing.h"
#include "../support/bench_measure.h"
#include "../support/bench_rounds.h"
#include "app/browser_tabs_model.h"
#include "core/user_defaults.h"
#include "core/work.h"
#include "platform/locale_codeset.h"
#include "platform/services.h"
#include "window/application.h"
#include "window/ui/main_window.h"
#include "window/window_tabs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

QTextStream out(stdout);

constexpr int rounds = 4;
constexpr int defaultMoves = 10;
// The window counts as settled once no event has come for this long.
constexpr qint64 settleMs = 300;

// Adds up the main thread's time in the events the loop delivers.
class TimedApplication : public Bench::EventTimingApplication
{
public:
    TimedApplication(int &argc, char **argv) : EventTimingApplication(argc, argv)
    {
        eventTimed = [this](QEvent::Type type, qint64 nanoseconds) {
            busy += nanoseconds;
            // Timers that only tick (the pane's focus poll, the cursor) do not delay the
            // settling.
            if (type != QEvent::Timer)
                lastEvent = clock.elapsed();
        };
    }

    qint64 busy = 0;
    qint64 lastEvent = 0;
    QElapsedTimer clock;
};

// One move of the active tab: the processor time of the main thread, in milliseconds,
// from the call until the window has settled.
double moveOnce(TimedApplication &app, App::BrowserTabsModel &tabs, const QString &folder)
{
    app.busy = 0;
    const qint64 start = Bench::threadCpuNanoseconds();
    tabs.setCurrentPath(folder, *tabs.activeTabId());
    app.busy += Bench::threadCpuNanoseconds() - start;
    app.lastEvent = app.clock.elapsed();
    while (app.clock.elapsed() - app.lastEvent < settleMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return double(app.busy) / 1e6;
}

void print(const char *label, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto over = std::count_if(times.begin(), times.end(), [](double t) { return t > 16; });
    out << label << ": median " << times[times.size() / 2] << " ms, slowest " << times.back()
        << " ms, " << over << " of " << times.size() << " moves over 16 ms" << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8());
    qputenv("ZDOTDIR", home.path().toUtf8());
    qputenv("HISTFILE", "");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Platform::ensureUtf8CharacterType();
    QApplication::setStyle(QStringLiteral("Fusion"));
    TimedApplication app(argc, argv);
    app.clock.start();
    const Bench::LoadSpan load;
    const int moves = argc > 1 ? std::max(1, atoi(argv[1])) : defaultMoves;
    QDir(home.path()).mkpath(QStringLiteral("one"));
    QDir(home.path()).mkpath(QStringLiteral("two"));
    const QString folders[] = {home.filePath(QStringLiteral("one")),
                               home.filePath(QStringLiteral("two"))};

    Core::UserDefaults defaults(home.filePath(QStringLiteral("settings.json")));
    Window::Application velmora(Platform::makeDesktopServices([](std::function<void()> job) {
                                    (void)Core::Work::shared().run(Core::WorkShare::cpu(),
                                                                   std::move(job));
                                }),
                                defaults);
    velmora.start({});
    // The first window opens once the stores' files are read.
    while (!velmora.isStarted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    Window::Ui::MainWindow *window = velmora.windows().first();
    window->resize(1400, 800);
    App::BrowserTabsModel &tabs = window->tabs()->model();
    tabs.showUnregisteredFolder(folders[0]);

    std::vector<double> shown;
    std::vector<double> hidden;
    for (int round = 0; round < rounds; ++round) {
        for (bool paneShown : {true, false}) {
            defaults.setValue(QStringLiteral("terminalEnabled"), paneShown);
            moveOnce(app, tabs, folders[0]);
            for (int i = 0; i < moves; ++i)
                (paneShown ? shown : hidden).push_back(moveOnce(app, tabs, folders[(i + 1) % 2]));
        }
    }
    print("terminal pane shown ", shown);
    print("terminal pane hidden", hidden);
    out << Bench::processorsNow() << " processor(s) as given, not pinned; " << load.text()
        << Qt::endl;
    return 0;
}
