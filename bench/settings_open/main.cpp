// Opening the settings window in a running Velmora: from the Settings command to the
// window painted on screen, then from a click on each further tab to that page painted.
// The first round of the process builds the window and meets what nothing else loaded
// before; the window is kept when it closes, so the later rounds reopen it. "Painted"
// is the end of the repaint that drew the window's first frame, flush included. Prints
// the first round on its own and min / median / max of the later rounds, with the
// processor time of the whole process for each step (worker threads included). The
// goal is 100 ms a step.
// Usage: bench_settings_open [rounds]   (uses $DISPLAY when set, else offscreen)

#include "../support/bench_rounds.h"
#include "core/work.h"

#include "core/user_defaults.h"
#include "platform/services.h"
#include "window/application.h"
#include "window/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int defaultRounds = 15;
constexpr double goalMs = 100;

double processCpuMs()
{
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
}

// Watches for the first paint of a widget inside `top` and notes the moment the repaint
// that sent it has ended: a queued call runs only once the whole update (every child
// painted, the backing store flushed) has returned to the event loop.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *top) : m_top(top) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    bool painted() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_seen || !m_top)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == m_top || m_top->isAncestorOf(widget))) {
            m_seen = true;
            QMetaObject::invokeMethod(
                this, [this] { m_done = true; }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_top;
    bool m_seen = false;
    bool m_done = false;
};

struct Step
{
    double wallMs = 0;
    double cpuMs = 0;
    bool ok = false;
};

bool spinUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Lets the application settle: events keep coming until nothing happened for a while.
void settle(int quietMs = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < quietMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs `act` and times it until `paintedWidget()` has painted.
template <typename Act, typename Target> Step timePaint(Act act, Target paintedWidget)
{
    QElapsedTimer timer;
    const double cpuBefore = processCpuMs();
    timer.start();
    act();
    QWidget *target = paintedWidget();
    if (!target)
        return {};
    PaintWatch watch(target);
    Step step;
    step.ok = spinUntil([&] { return watch.painted(); });
    step.wallMs = double(timer.nsecsElapsed()) / 1e6;
    step.cpuMs = processCpuMs() - cpuBefore;
    return step;
}

QByteArray stepText(const std::vector<Step> &steps)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Step &s : steps) {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
    }
    QByteArray text = Bench::spreadText(Bench::spreadOf(wall), 1);
    text += QByteArray(std::max<qsizetype>(1, 29 - text.size()), ' ');
    return text + Bench::spreadText(Bench::spreadOf(cpu), 1);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : defaultRounds;
    // A settings folder of its own, away from the real home.
    QTemporaryDir home;
    const QDir base(home.path());
    for (const char *folder : {"config", "data", "cache", "runtime"})
        base.mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(base.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base.filePath(QStringLiteral("cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base.filePath(QStringLiteral("runtime"))));
    const bool display = qEnvironmentVariableIsSet("DISPLAY");
    if (!display)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    Window::Application::prepareProcess();
    QApplication app(argc, argv);
    const Bench::LoadSpan load;
    Window::Application velmora(Platform::makeDesktopServices([](std::function<void()> job) {
                                    (void)Core::Work::shared().run(Core::WorkShare::cpu(),
                                                                   std::move(job));
                                }),
                                Core::UserDefaults::standard());
    velmora.start(QCoreApplication::arguments());
    // The first window opens once the stores' files are read.
    if (!spinUntil([&velmora] { return velmora.isStarted(); }))
        return 1;
    Window::Ui::MainWindow *window = velmora.windows().value(0);
    if (!window || !spinUntil([window] { return window->isVisible(); }))
        return 1;
    settle(1000);
    QAction *settingsCommand =
        window->menuBar()->findChild<QAction *>(QStringLiteral("app.settings"));
    if (!settingsCommand)
        return 1;

    // One row per step: opening (General shown), then the switch to each further tab.
    std::vector<std::vector<Step>> steps;
    QStringList stepNames;
    for (int round = 0; round < rounds; ++round) {
        window->activateWindow();
        settle(50);
        const Step opened = timePaint([&] { settingsCommand->trigger(); },
                                      [&] { return velmora.settingsWindow(); });
        QWidget *settings = velmora.settingsWindow();
        auto *tabs = settings ? settings->findChild<QTabWidget *>() : nullptr;
        if (!tabs)
            return 1;
        if (stepNames.isEmpty()) {
            steps.resize(size_t(tabs->count()));
            stepNames.append(QStringLiteral("open (") + tabs->tabText(0) + QLatin1Char(')'));
            for (int i = 1; i < tabs->count(); ++i)
                stepNames.append(
                    QStringLiteral("switch to ") +
                    tabs->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")));
        }
        steps[0].push_back(opened);
        settle(50);
        for (int index = 1; index < int(steps.size()); ++index) {
            steps[size_t(index)].push_back(timePaint([&] { tabs->setCurrentIndex(index); },
                                                     [&] { return tabs->widget(index); }));
            settle(30);
        }
        // Back to the first tab, so that the next round opens on it again.
        tabs->setCurrentIndex(0);
        settle(30);
        settings->close();
        settle(50);
    }

    bool ok = true;
    for (const auto &row : steps)
        for (const Step &s : row)
            ok = ok && s.ok;
    std::printf("settings window, to painted, %d rounds in one running application (%s)%s; "
                "goal %.0f ms a step\n",
                rounds, display ? "display" : "offscreen", ok ? "" : "; some steps never painted",
                goalMs);
    std::printf("  %-24s %-15s %-28s %s\n", "", "first round", "later rounds: wall ms",
                "processor ms");
    std::printf("  %-24s %-15s %-28s %s\n", "", "wall / proc ms", "min / median / max",
                "min / median / max");
    for (size_t index = 0; index < steps.size(); ++index) {
        const std::vector<Step> &row = steps[index];
        const QByteArray first = QByteArray::number(row.front().wallMs, 'f', 1) + " / " +
                                 QByteArray::number(row.front().cpuMs, 'f', 1);
        const std::vector<Step> later(row.begin() + 1, row.end());
        std::printf("  %-24s %-15s %s\n", qPrintable(stepNames.value(int(index))),
                    first.constData(), stepText(later).constData());
    }
    std::printf("%d processor(s) as given, not pinned; %s\n", Bench::processorsNow(),
                load.text().constData());
    return ok ? 0 : 2;
}
