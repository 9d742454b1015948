// Time from opening a terminal pane on a folder to the shell's first prompt on screen,
// with /bin/sh and with the user's own shell. Beside it, as the floor, the same shell
// started on a bare pseudo-terminal until its first output, with no session store,
// emulator or view; the two take turns run by run. Prints the median and the slowest of
// several runs; no pass or fail.

#include "../support/bench_rounds.h"
#include "core/notification_center.h"
#include "platform/fake_sound.h"
#include "platform/process_table.h"
#include "platform/pseudo_terminal.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"
#include "terminal/ui/terminal_pane.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

QTextStream out(stdout);

constexpr int runs = 15;
constexpr int timeoutMs = 10000;

struct Figures
{
    double median = 0;
    double slowest = 0;
    int failed = 0;
};

Figures figures(QList<double> times, int failed)
{
    Figures result;
    result.failed = failed;
    if (times.isEmpty())
        return result;
    std::sort(times.begin(), times.end());
    result.median = times.at(times.size() / 2);
    result.slowest = times.last();
    return result;
}

// Runs the loop until `done` holds or the time is up; the milliseconds it took, or a
// negative number on timeout.
double waitFor(const QElapsedTimer &clock, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return done() ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

// The prompt is on screen once the shell waits in the foreground with something shown.
bool atPrompt(const Terminal::ShellSession &session)
{
    if (!session.isShellInForeground())
        return false;
    const QStringList lines = session.liveLines();
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const QString &line) { return !line.trimmed().isEmpty(); });
}

// One pane opened on the folder until the prompt shows; the milliseconds, or a negative
// number on timeout.
double paneToPrompt(const QString &folder,
                    const std::shared_ptr<Platform::ProcProcessTable> &processes,
                    Platform::FakeSound &sound)
{
    Terminal::TerminalSessionStore::Services services;
    services.makeSession = [](const QString &folder) {
        return Terminal::TerminalSessionStore::startLoginShell(Platform::makePseudoTerminal(),
                                                               folder);
    };
    services.processes = processes;
    Terminal::TerminalSessionStore store(services);
    Core::NotificationCenter center;
    Terminal::Ui::TerminalPane::Services paneServices;
    paneServices.store = &store;
    paneServices.center = &center;
    paneServices.sound = &sound;
    Terminal::Ui::TerminalPane pane(paneServices);
    pane.resize(600, 400);
    pane.show();
    QElapsedTimer clock;
    clock.start();
    pane.display(QUuid::createUuid(), folder, folder);
    const Terminal::ShellSession *session = store.existingSession(folder);
    return waitFor(clock, [session] { return session && atPrompt(*session); });
}

// The shell on a bare pseudo-terminal until its first output.
double bareFirstOutput(const QString &shell, const QString &folder)
{
    std::unique_ptr<Platform::PseudoTerminal> terminal = Platform::makePseudoTerminal();
    bool received = false;
    QObject::connect(terminal.get(), &Platform::PseudoTerminal::bytesReceived,
                     [&received](const QByteArray &) { received = true; });
    Platform::PseudoTerminalStart start;
    start.program = shell;
    start.workingDirectory = folder;
    QElapsedTimer clock;
    clock.start();
    if (terminal->start(start) != 0)
        return -1;
    const double ms = waitFor(clock, [&received] { return received; });
    terminal->close(std::chrono::milliseconds(500));
    return ms;
}

// The two take turns, run by run, so that a busy moment weighs on both alike.
std::pair<Figures, Figures> paneAndBare(const QString &shell, const QString &folder)
{
    qputenv("SHELL", shell.toUtf8());
    const auto processes = std::make_shared<Platform::ProcProcessTable>();
    Platform::FakeSound sound;
    QList<double> pane;
    QList<double> bare;
    int paneFailed = 0;
    int bareFailed = 0;
    const auto keep = [](double ms, QList<double> &times, int &failed) {
        if (ms < 0)
            ++failed;
        else
            times.append(ms);
    };
    for (int run = 0; run < runs; ++run) {
        keep(paneToPrompt(folder, processes, sound), pane, paneFailed);
        keep(bareFirstOutput(shell, folder), bare, bareFailed);
    }
    return {figures(pane, paneFailed), figures(bare, bareFailed)};
}

void report(const QString &what, const Figures &f)
{
    out << what.leftJustified(52) << QString::number(f.median, 'f', 1).rightJustified(8)
        << " ms median" << QString::number(f.slowest, 'f', 1).rightJustified(8) << " ms slowest";
    if (f.failed > 0)
        out << "  (" << f.failed << " runs timed out)";
    out << '\n';
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const Bench::LoadSpan load;
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).canonicalPath();
    const QString userShell =
        Platform::chooseLoginShell(qEnvironmentVariable("SHELL"), Platform::accountShell());
    out << "terminal start, " << runs << " runs each, folder " << path << '\n';
    for (const QString &shell : {QStringLiteral("/bin/sh"), userShell}) {
        const auto [pane, bare] = paneAndBare(shell, path);
        report(QStringLiteral("pane opened to first prompt, %1").arg(shell), pane);
        report(QStringLiteral("bare pseudo-terminal to first output, %1").arg(shell), bare);
    }
    out << Bench::processorsNow() << " processor(s) as given, not pinned; " << load.text()
        << Qt::endl;
    return 0;
}
