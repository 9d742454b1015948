// Terminal output as a user sees it: the program as shipped (its own main, in a session
// bus of its own) with its terminal pane on an X server, and beside it the terminals a
// user would otherwise use, xterm and st, and tmux attached inside st. Each side runs
// the same program on its real pseudo-terminal, which writes the grid it has (again after
// every resize: Velmora lays its pane out after the shell started), waits until
// the side has started and settled, then writes the same output file (50 MB of mixed,
// colour-dense or Japanese text, random characters of many scripts in changing styles,
// or random escape sequences; no line repeated) as cat does. The file ends with a
// marker: the screen erased in a green no output uses. A round ends when that green
// shows across the middle of the side's terminal on the X server's screen, which this
// program reads every few milliseconds for every side alike. Velmora's pane is the right
// part of its window, clicked once so that it has the keyboard focus, as when the user
// clicks into it to type the command; its round ends when the middle row of the window
// holds an unbroken stretch of the green at least a third as wide as the grid. Either
// counts only once the program writing has written the whole file (it says so in the
// handshake folder): green that the output itself drew before is not taken for the end.
//
// Every side and the X server are pinned to the same first one, two, then four
// processors of those this program was given, in turn (--processors 1,2,4).
//
// Per round and side: the wall time from the first byte offered to the marker on screen;
// the processor time of every process of the side over that time (the terminal, the
// program writing, tmux's client and server: everything started for the round, also
// what left its parent); and the X server's processor time over the same time, which
// draws what xterm, st and tmux send it. The sides take turns (Velmora, xterm, st, tmux,
// then again), on the same X server with the same grid of cells, font and size.
// For Velmora also the longest time its main thread went without running a 5 ms timer
// while the output streamed (the program's VELMORA_STALL_LOG switch): a key typed
// meanwhile waits that long to echo. First, the memory one scroll-back line of 70
// characters takes. Prints figures, per-round ratios and, against st, the goals beside
// them; no pass or fail.
//
// Usage: bench_terminal_painted [--megabytes N] [--rounds N] [--processors 1,2,4]
//        [--display :N]
//        Without --display it starts an X server of its own (Xvfb) and skips the whole
//        benchmark, with a line saying so, when there is none. A peer that is not
//        installed is skipped with a line saying so. --only NAME keeps Velmora and the
//        side whose name starts with NAME (or Velmora alone, with --only Velmora), and
//        --output NAME only that output, for profiling. --against PROGRAM puts another build
//        of Velmora in the peers' place, to measure a change round by round.

#include "../support/bench_measure.h"
#include "../support/bench_rounds.h"
#include "../support/bench_terminal_output.h"
#include "core/user_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int scrollbackLines = 10000;
constexpr double fontPoints = 13;
const char *const fontFamily = "DejaVu Sans Mono";
const char *const foregroundColour = "#d4d4d4";
const char *const backgroundColour = "#1e1e1e";
// A common screen, wide enough that the window Velmora opens at its first start holds the
// sidebar, the file list at its minimum and the pane at the width below.
constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;
// Velmora's pane width, wide enough for about a hundred columns at the font above.
constexpr int paneWidth = 1080;
// What Velmora has to meet against st, per byte of the same output: wall time, the
// processor time of the side, and the main thread's longest gap while streaming.
constexpr double wallGoal = 1.0;
constexpr double cpuGoal = 1.2;
constexpr double gapGoalMs = 33;
// Palette entry 46 is a bright green in every 256-colour terminal.
const QByteArray marker = "\x1b[0m\x1b[48;5;46m\x1b[2J\x1b[H";
// After the side's program has started: time for the side to finish starting.
constexpr int settleMs = 1500;
constexpr int pollIntervalUs = 3000;
constexpr qint64 roundTimeoutNs = 600'000'000'000;

// ---------------------------------------------------------------------------------------
// Processes

// One process's processor time in clock ticks, its own and that of the children it reaped.
struct ProcStat
{
    pid_t pid = 0;
    pid_t parent = 0;
    qint64 ticks = 0;
};

std::optional<ProcStat> readStat(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // After the name: state, ppid, ... utime (14), stime, cutime, cstime (17).
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 15)
        return std::nullopt;
    ProcStat stat;
    stat.pid = pid;
    stat.parent = pid_t(fields[1].toInt());
    for (int field = 11; field <= 14; ++field)
        stat.ticks += fields[field].toLongLong();
    return stat;
}

std::vector<ProcStat> allProcesses()
{
    std::vector<ProcStat> all;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (number) {
            if (const auto stat = readStat(pid))
                all.push_back(*stat);
        }
    }
    return all;
}

// Every process descended from this one, except those under `excluded` (the X server).
// Orphans come back to this process (it is their subreaper), so a tmux server that left
// its parent is still found.
std::vector<ProcStat> sideProcesses(pid_t excluded)
{
    const std::vector<ProcStat> all = allProcesses();
    QHash<pid_t, pid_t> parents;
    for (const ProcStat &stat : all)
        parents.insert(stat.pid, stat.parent);
    const pid_t self = ::getpid();
    std::vector<ProcStat> side;
    for (const ProcStat &stat : all) {
        if (stat.pid == self)
            continue;
        for (pid_t up = stat.pid; up > 1 && up != excluded; up = parents.value(up, 0)) {
            if (parents.value(up, 0) == self) {
                side.push_back(stat);
                break;
            }
        }
    }
    return side;
}

double ticksToMs(qint64 ticks)
{
    return double(ticks) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

double sideCpuMs(pid_t excluded)
{
    qint64 ticks = 0;
    for (const ProcStat &stat : sideProcesses(excluded))
        ticks += stat.ticks;
    return ticksToMs(ticks);
}

double processCpuMs(pid_t pid)
{
    const auto stat = pid > 0 ? readStat(pid) : std::nullopt;
    return stat ? ticksToMs(stat->ticks) : 0;
}

// Ends every process of the side and reaps what comes back to this process.
void endSide(pid_t excluded)
{
    for (int pass = 0; pass < 50; ++pass) {
        const std::vector<ProcStat> side = sideProcesses(excluded);
        if (side.empty())
            return;
        for (const ProcStat &stat : side)
            ::kill(stat.pid, SIGKILL);
        for (int status = 0; ::waitpid(-1, &status, WNOHANG) > 0;) {
        }
        ::usleep(10000);
    }
}

pid_t spawn(const QStringList &command, const QStringList &environment)
{
    std::vector<QByteArray> storage;
    for (const QString &argument : command)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStorage;
    for (const QString &entry : environment)
        envStorage.push_back(entry.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &entry : envStorage)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Every thread of a process onto the processors this process is pinned to now.
void pinLikeSelf(pid_t pid)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pid <= 0 || ::sched_getaffinity(0, sizeof set, &set) != 0)
        return;
    for (const QString &task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ::sched_setaffinity(pid_t(task.toInt()), sizeof set, &set);
}

// The side's processes start on the first `processors` processors; the X server is put
// on the same ones. This program itself (which reads the screen) stays on all.
pid_t spawnPinned(const QStringList &command, const QStringList &environment, int processors,
                  pid_t xServer)
{
    Bench::pinProcessors(processors);
    pinLikeSelf(xServer);
    const pid_t pid = spawn(command, environment);
    Bench::unpinProcessors();
    return pid;
}

// ---------------------------------------------------------------------------------------
// The X server

struct XServer
{
    QString display;
    pid_t pid = -1; // known when this program started it
    bool ownServer = false;
};

std::optional<XServer> startXvfb()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return std::nullopt;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The server gets its pipe as descriptor 3 and nothing else of ours: a descriptor it
    // inherited (a lock a caller holds around the benchmark, say) would stay held for as
    // long as a server left behind by a killed run lives.
    constexpr int serverPipe = 3;
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], serverPipe);
    posix_spawn_file_actions_addclosefrom_np(&actions, serverPipe + 1);
    const QByteArray fd = QByteArray::number(serverPipe);
    const QByteArray screen =
        QByteArray::number(screenWidth) + 'x' + QByteArray::number(screenHeight) + "x24";
    const QByteArray path = QFile::encodeName(program);
    std::vector<const char *> argv{
        path.constData(), "-displayfd", fd.constData(), "-screen", "0",    screen.constData(),
        "-dpi",           "96",         "-nolisten",    "tcp",     nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, path.constData(), &actions, nullptr,
                                    const_cast<char *const *>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    QByteArray number;
    char byte = 0;
    while (error == 0 && ::read(pipeEnds[0], &byte, 1) == 1 && byte != '\n')
        number += byte;
    ::close(pipeEnds[0]);
    if (error != 0 || number.isEmpty())
        return std::nullopt;
    return XServer{QStringLiteral(":") + QString::fromLatin1(number), pid, true};
}

// The X server's process for a display started elsewhere, looked for by its arguments.
pid_t findXServer(const QString &display)
{
    for (const ProcStat &stat : allProcesses()) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(stat.pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = file.readAll().split('\0');
        const QByteArray program = arguments.value(0);
        if ((program.endsWith("Xvfb") || program.endsWith("Xorg")) &&
            arguments.contains(display.toLatin1()))
            return stat.pid;
    }
    return -1;
}

struct Area
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::set<Window> viewableTopLevels(Display *display)
{
    std::set<Window> result;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return result;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.width > 50)
            result.insert(children[i]);
    }
    if (children)
        XFree(children);
    return result;
}

// The window a peer opened, given the keyboard focus as Velmora's view takes it.
std::optional<Area> newWindowArea(Display *display, const std::set<Window> &before)
{
    for (Window window : viewableTopLevels(display)) {
        if (before.count(window))
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            continue;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        return Area{attributes.x, attributes.y, attributes.width, attributes.height};
    }
    return std::nullopt;
}

bool isMarkerGreen(unsigned long pixel)
{
    const int red = int((pixel >> 16) & 0xff);
    const int green = int((pixel >> 8) & 0xff);
    const int blue = int(pixel & 0xff);
    return green >= 200 && red <= 120 && blue <= 120;
}

// Whether the middle row of the area holds an unbroken stretch of the marker's green at
// least `wanted` pixels wide, wherever it stands.
bool showsMarkerStretch(Display *display, const Area &area, int wanted)
{
    const int left = std::clamp(area.x, 0, screenWidth - 1);
    const int right = std::clamp(area.x + area.width, left + 1, screenWidth);
    const int y = std::clamp(area.y + area.height / 2, 0, screenHeight - 1);
    XImage *image = XGetImage(display, DefaultRootWindow(display), left, y, unsigned(right - left),
                              1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    int stretch = 0;
    for (int x = 0; x < right - left && stretch < wanted; ++x)
        stretch = isMarkerGreen(XGetPixel(image, x, 0)) ? stretch + 1 : 0;
    XDestroyImage(image);
    return stretch >= wanted;
}

// Whether the middle of the area's middle row is one unbroken stretch of the marker's
// green: glyphs drawn in that green never fill a stretch as wide.
bool showsMarker(Display *display, const Area &area)
{
    const int left = std::clamp(area.x + area.width / 5, 0, screenWidth - 1);
    const int right = std::clamp(area.x + area.width * 4 / 5, left + 1, screenWidth);
    const int y = std::clamp(area.y + area.height / 2, 0, screenHeight - 1);
    XImage *image = XGetImage(display, DefaultRootWindow(display), left, y, unsigned(right - left),
                              1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool same = true;
    for (int x = 1; x < right - left && same; ++x)
        same = XGetPixel(image, x, 0) == first;
    XDestroyImage(image);
    return same && isMarkerGreen(first);
}

// ---------------------------------------------------------------------------------------
// Sides and rounds

struct Grid
{
    int columns = 0;
    int rows = 0;
};

struct Folders
{
    QString base;
    QString feeder;
    QString velmora;
    QString home;
    QString tmuxConfig;
};

struct Side
{
    QString name;
    bool isVelmora = false;
    // The command for an output file and the handshake folder of a round.
    std::function<QStringList(const QString &file, const QString &handshake, Grid grid)> command;
};

struct RoundFigures
{
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;
    double xServerMs = 0;
    double longestGapMs = 0;
    // Times the marker's green showed before the output had been written.
    int earlyMarkers = 0;
    Grid grid;
};

QStringList baseEnvironment(const XServer &x)
{
    QStringList environment;
    for (char **entry = environ; *entry; ++entry) {
        const QString text = QString::fromLocal8Bit(*entry);
        if (!text.startsWith(QLatin1String("DISPLAY=")))
            environment.append(text);
    }
    environment.append(QStringLiteral("DISPLAY=") + x.display);
    return environment;
}

void writeVelmoraSettings(const QString &home)
{
    const QString file = home + QStringLiteral("/config/Velmora/settings.json");
    QFile::remove(file);
    Core::UserDefaults defaults(file);
    defaults.setValue(QStringLiteral("terminalEnabled"), true);
    defaults.setValue(QStringLiteral("terminalFontFamily"), QString::fromLatin1(fontFamily));
    defaults.setValue(QStringLiteral("terminalFontSize"), fontPoints);
    defaults.setValue(QStringLiteral("terminalPaneWidth"), double(paneWidth));
    (void)defaults.flush();
}

QStringList velmoraEnvironment(const Folders &folders, const QString &file,
                               const QString &handshake, const QString &report)
{
    return {QStringLiteral("HOME=") + folders.home,
            QStringLiteral("XDG_CONFIG_HOME=") + folders.home + QStringLiteral("/config"),
            QStringLiteral("XDG_DATA_HOME=") + folders.home + QStringLiteral("/data"),
            QStringLiteral("XDG_CACHE_HOME=") + folders.home + QStringLiteral("/cache"),
            QStringLiteral("SHELL=") + folders.feeder,
            QStringLiteral("BENCH_FEED_FILE=") + file,
            QStringLiteral("BENCH_FEED_FOLDER=") + handshake,
            QStringLiteral("VELMORA_STALL_LOG=") + report,
            QStringLiteral("QT_QPA_PLATFORM=xcb")};
}

QStringList withOverrides(QStringList environment, const QStringList &overrides)
{
    for (const QString &entry : overrides) {
        const QString name = entry.left(entry.indexOf(QLatin1Char('=')) + 1);
        environment.erase(std::remove_if(environment.begin(), environment.end(),
                                         [&](const QString &e) { return e.startsWith(name); }),
                          environment.end());
        environment.append(entry);
    }
    return environment;
}

// The longest gap of Velmora's stall log that overlaps the time from `from` to `to`.
double longestGap(const QString &path, qint64 from, qint64 to)
{
    double longest = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return longest;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.value(0) == "gap" && fields.size() == 3) {
            const qint64 end = fields[1].toLongLong();
            const qint64 start = end - fields[2].toLongLong();
            if (end >= from && start <= to)
                longest = std::max(longest, fields[2].toDouble() / 1e6);
        }
    }
    return longest;
}

// The grid the side's terminal gave the program writing, as it wrote it.
Grid readGrid(const QString &handshake)
{
    QFile file(handshake + QStringLiteral("/grid"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    return fields.size() == 2 ? Grid{fields[0].toInt(), fields[1].toInt()} : Grid{};
}

// A point inside Velmora's terminal pane, which takes the right part of its window.
Area paneMiddle(const Area &window)
{
    return Area{window.x + window.width * 3 / 4, window.y + window.height / 2, 0, 0};
}

// A click at the point, as the user gives the pane the keyboard focus.
void clickInto(const XServer &x, const Area &area)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        return;
    const pid_t pid = spawn({xdotool, QStringLiteral("mousemove"), QString::number(area.x),
                             QString::number(area.y), QStringLiteral("click"), QStringLiteral("1")},
                            {QStringLiteral("DISPLAY=") + x.display});
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
}

bool waitReadable(int fd, qint64 timeoutMs)
{
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, int(timeoutMs)) == 1;
}

RoundFigures runRound(const Side &side, const QString &file, const Folders &folders,
                      const XServer &x, Display *display, Grid grid, int processors)
{
    RoundFigures figures;
    static int roundNumber = 0;
    const QString handshake = folders.base + QStringLiteral("/round-%1").arg(++roundNumber);
    QDir().mkpath(handshake);
    const QByteArray readyPath = QFile::encodeName(handshake + QStringLiteral("/ready"));
    const QByteArray goPath = QFile::encodeName(handshake + QStringLiteral("/go"));
    if (::mkfifo(readyPath.constData(), 0600) != 0 || ::mkfifo(goPath.constData(), 0600) != 0)
        return figures;
    const int ready = ::open(readyPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const QString report = handshake + QStringLiteral("/report");
    const std::set<Window> before = viewableTopLevels(display);

    QStringList environment = baseEnvironment(x);
    if (side.isVelmora) {
        writeVelmoraSettings(folders.home);
        environment =
            withOverrides(environment, velmoraEnvironment(folders, file, handshake, report));
    }
    const pid_t pid =
        spawnPinned(side.command(file, handshake, grid), environment, processors, x.pid);
    const auto cleanUp = [&] {
        endSide(x.pid);
        ::close(ready);
    };
    if (pid <= 0 || !waitReadable(ready, 60000)) {
        cleanUp();
        return figures;
    }
    ::usleep(settleMs * 1000);
    std::optional<Area> area = newWindowArea(display, before);
    figures.grid = readGrid(handshake);
    if (area && side.isVelmora) {
        clickInto(x, paneMiddle(*area));
        ::usleep(settleMs * 1000 / 3);
    }
    if (!area) {
        cleanUp();
        return figures;
    }
    const double cpuBefore = sideCpuMs(x.pid);
    const double xBefore = processCpuMs(x.pid);
    const qint64 start = Bench::monotonicNanoseconds();
    const int go = ::open(goPath.constData(), O_WRONLY | O_CLOEXEC);
    const bool told = go >= 0 && ::write(go, "g", 1) == 1;
    if (go >= 0)
        ::close(go);
    bool shown = false;
    qint64 end = start;
    const QString written = handshake + QStringLiteral("/written");
    while (told && !shown && end - start < roundTimeoutNs) {
        ::usleep(pollIntervalUs);
        // A cell is about 8 pixels wide at the font above.
        shown = side.isVelmora
                    ? showsMarkerStretch(display, *area, std::max(figures.grid.columns, 30) * 8 / 3)
                    : showsMarker(display, *area);
        end = Bench::monotonicNanoseconds();
        // The marker's green seen before the program wrote the marker is something the
        // output drew: counted, and the round goes on.
        if (shown && !QFile::exists(written)) {
            shown = false;
            ++figures.earlyMarkers;
        }
    }
    if (shown) {
        figures.cpuMs = sideCpuMs(x.pid) - cpuBefore;
        figures.xServerMs = processCpuMs(x.pid) - xBefore;
        figures.wallMs = double(end - start) / 1e6;
        if (side.isVelmora)
            figures.longestGapMs = longestGap(report, start, end);
        figures.ok = true;
    }
    cleanUp();
    return figures;
}

void printFigures(const QString &output, const std::vector<Side> &sides,
                  const std::vector<std::vector<RoundFigures>> &rounds)
{
    std::printf("\n%s\n", qPrintable(output));
    std::printf("  %-16s %10s %10s %10s %12s   %s\n", "median per side", "wall ms", "cpu ms",
                "X cpu ms", "cpu+X ms", "rounds");
    std::vector<double> wallMedians(sides.size(), 0);
    for (size_t s = 0; s < sides.size(); ++s) {
        std::vector<double> wall;
        std::vector<double> cpu;
        std::vector<double> xCpu;
        std::vector<double> both;
        for (const RoundFigures &round : rounds[s]) {
            if (!round.ok)
                continue;
            wall.push_back(round.wallMs);
            cpu.push_back(round.cpuMs);
            xCpu.push_back(round.xServerMs);
            both.push_back(round.cpuMs + round.xServerMs);
        }
        wallMedians[s] = Bench::spreadOf(wall).median;
        std::printf("  %-16s %10.0f %10.0f %10.0f %12.0f   %zu of %zu\n", qPrintable(sides[s].name),
                    Bench::spreadOf(wall).median, Bench::spreadOf(cpu).median,
                    Bench::spreadOf(xCpu).median, Bench::spreadOf(both).median, wall.size(),
                    rounds[s].size());
    }
    // Velmora against each peer, round by round (rounds where both sides finished).
    size_t fastest = 0;
    for (size_t s = 1; s < sides.size(); ++s) {
        if (wallMedians[s] > 0 && (fastest == 0 || wallMedians[s] < wallMedians[fastest]))
            fastest = s;
    }
    for (size_t s = 1; s < sides.size(); ++s) {
        Bench::Pairs wall;
        Bench::Pairs cpu;
        Bench::Pairs xCpu;
        Bench::Pairs both;
        for (size_t r = 0; r < rounds[0].size() && r < rounds[s].size(); ++r) {
            const RoundFigures &a = rounds[0][r];
            const RoundFigures &b = rounds[s][r];
            if (!a.ok || !b.ok)
                continue;
            wall.a.push_back(a.wallMs);
            wall.b.push_back(b.wallMs);
            cpu.a.push_back(a.cpuMs);
            cpu.b.push_back(b.cpuMs);
            xCpu.a.push_back(a.xServerMs);
            xCpu.b.push_back(b.xServerMs);
            both.a.push_back(a.cpuMs + a.xServerMs);
            both.b.push_back(b.cpuMs + b.xServerMs);
        }
        if (wall.a.empty())
            continue;
        // The same bytes on both sides: the processor-time ratio is the ratio per byte.
        const bool st = sides[s].name == QLatin1String("st");
        const QByteArray wallGoalText =
            st ? " (goal <= " + QByteArray::number(wallGoal, 'f', 2) + ")" : QByteArray();
        const QByteArray cpuGoalText =
            st ? " (goal <= " + QByteArray::number(cpuGoal, 'f', 2) + ")" : QByteArray();
        std::printf("  Velmora / %-12s wall %s%s; cpu %s%s; X %s; cpu+X %s%s "
                    "(min / median / max)%s\n",
                    qPrintable(sides[s].name), Bench::spreadText(wall.ratio()).constData(),
                    wallGoalText.constData(), Bench::spreadText(cpu.ratio()).constData(),
                    cpuGoalText.constData(), Bench::spreadText(xCpu.ratio()).constData(),
                    Bench::spreadText(both.ratio()).constData(), cpuGoalText.constData(),
                    s == fastest ? "  <- fastest peer" : "");
    }
    for (size_t s = 0; s < sides.size(); ++s) {
        if (!sides[s].isVelmora)
            continue;
        std::vector<double> gaps;
        for (const RoundFigures &round : rounds[s]) {
            if (round.ok)
                gaps.push_back(round.longestGapMs);
        }
        const Bench::Spread gap = Bench::spreadOf(gaps);
        std::printf("  %s's main thread, longest gap between 5 ms ticks while streaming: "
                    "median %.1f ms, worst %.1f ms (goal < %.0f ms)\n",
                    qPrintable(sides[s].name), gap.median, gap.max, gapGoalMs);
    }
}

// A side whose program got another grid than the first round's did other work: said, so
// that its figures are not taken for like with like. And what the output drew that
// looked like the marker.
void warnOfUnlikeRound(const Side &side, const RoundFigures &round, Grid grid)
{
    if (round.ok && (round.grid.columns != grid.columns || round.grid.rows != grid.rows))
        std::printf("  warning: %s had a %dx%d grid in this round, not %dx%d\n",
                    qPrintable(side.name), round.grid.columns, round.grid.rows, grid.columns,
                    grid.rows);
    if (round.earlyMarkers > 0)
        std::printf("  note: %s showed the marker's green %d times before the output was "
                    "written; those were not taken for the end\n",
                    qPrintable(side.name), round.earlyMarkers);
}

int option(const QStringList &arguments, const QString &name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

Side velmoraSide(const QString &name, const QString &program)
{
    return {
        name, true, [program](const QString &, const QString &, Grid) {
            return QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("--"), program};
        }};
}

std::vector<Side> chooseSides(const Folders &folders)
{
    std::vector<Side> sides;
    sides.push_back(velmoraSide(QStringLiteral("Velmora"), folders.velmora));
    const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    const QString st = QStandardPaths::findExecutable(QStringLiteral("st"));
    const QString tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    const QString font = QString::fromLatin1(fontFamily);
    const auto geometry = [](Grid grid) {
        return QStringLiteral("%1x%2+0+0").arg(grid.columns).arg(grid.rows);
    };
    const auto stCommand = [=](Grid grid) {
        return QStringList{st,
                           QStringLiteral("-f"),
                           QStringLiteral("%1:size=%2").arg(font).arg(fontPoints),
                           QStringLiteral("-g"),
                           geometry(grid),
                           QStringLiteral("-e")};
    };
    if (xterm.isEmpty()) {
        std::printf("xterm: not installed, skipped\n");
    } else {
        sides.push_back({QStringLiteral("xterm"), false,
                         [=](const QString &file, const QString &handshake, Grid grid) {
                             return QStringList{xterm,
                                                QStringLiteral("-geometry"),
                                                geometry(grid),
                                                QStringLiteral("-fa"),
                                                font,
                                                QStringLiteral("-fs"),
                                                QString::number(fontPoints),
                                                QStringLiteral("-sl"),
                                                QString::number(scrollbackLines),
                                                QStringLiteral("-fg"),
                                                QString::fromLatin1(foregroundColour),
                                                QStringLiteral("-bg"),
                                                QString::fromLatin1(backgroundColour),
                                                QStringLiteral("-e"),
                                                folders.feeder,
                                                file,
                                                handshake};
                         }});
    }
    if (st.isEmpty()) {
        std::printf("st: not installed, skipped (and tmux, which runs inside it)\n");
        return sides;
    }
    sides.push_back({QStringLiteral("st"), false,
                     [=](const QString &file, const QString &handshake, Grid grid) {
                         return stCommand(grid) << folders.feeder << file << handshake;
                     }});
    if (tmux.isEmpty()) {
        std::printf("tmux: not installed, skipped\n");
        return sides;
    }
    sides.push_back({QStringLiteral("tmux in st"), false,
                     [=](const QString &file, const QString &handshake, Grid grid) {
                         return stCommand(grid) << tmux << QStringLiteral("-S")
                                                << handshake + QStringLiteral("/tmux.socket")
                                                << QStringLiteral("-f") << folders.tmuxConfig
                                                << QStringLiteral("new-session") << folders.feeder
                                                << file << handshake;
                     }});
    return sides;
}

// The processor counts of --processors (a list such as 1,2,4), each at least one.
QList<int> processorList(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--processors"));
    const QString text = at >= 0 ? arguments.value(at + 1) : QStringLiteral("1,2,4");
    QList<int> counts;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        counts.append(std::max(part.toInt(), 1));
    if (counts.isEmpty())
        counts.append(1);
    return counts;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ---------------------------------------------------------------------------------------
// Outputs of this benchmark alone: text never drawn before, which the font caches of a
// terminal meet as they fill.

// A number from a line and a place in it, the same on every run.
quint32 mixBits(quint32 line, quint32 place)
{
    quint32 value = (line * 0x9E3779B1u) ^ ((place + 0x7F4A7C15u) * 0x85EBCA6Bu);
    value ^= value >> 15;
    value *= 0x2C1B3C6Du;
    value ^= value >> 12;
    return value;
}

QByteArray utf8Of(char32_t code)
{
    return QString::fromUcs4(&code, 1).toUtf8();
}

QByteArray below(quint32 bits, quint32 limit)
{
    return QByteArray::number(bits % limit);
}

// The colour of an entry of xterm's 256-colour palette (st's and tmux's are the same).
unsigned long xtermColour(quint32 index)
{
    static constexpr unsigned long named[16] = {
        0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
        0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
    static constexpr unsigned long levels[6] = {0, 95, 135, 175, 215, 255};
    if (index < 16)
        return named[index];
    if (index >= 232) {
        const unsigned long level = 8 + (index - 232) * 10;
        return (level << 16) | (level << 8) | level;
    }
    const quint32 cube = index - 16;
    return (levels[cube / 36] << 16) | (levels[cube / 6 % 6] << 8) | levels[cube % 6];
}

// A palette entry for a foreground or underline colour, never one the marker's test
// takes for its green: reverse video turns the foreground into the cells' background,
// and a struck-through or underlined run draws a line across its cells in it. Nor one
// that sets a green when read as an attribute of its own, as terminals that do not know
// the underline colour read its entry (xterm and st then paint erased cells green).
QByteArray paletteEntry(quint32 bits)
{
    const auto setsGreen = [](quint32 index) {
        return index == 32 || index == 42 || index == 92 || index == 102 ||
               isMarkerGreen(xtermColour(index));
    };
    quint32 index = bits % 256;
    while (setsGreen(index))
        index = (index + 1) % 256;
    return QByteArray::number(index);
}

// Random characters of many scripts (and emoji, symbols, box drawing), bold and italic
// changing every few characters: every script and style needs its font found once.
QByteArray manyScriptsLine(int line)
{
    struct Range
    {
        char32_t first;
        quint32 count;
        int cells;
    };
    static constexpr Range ranges[] = {
        {0x21, 94, 1},     {0xC0, 64, 1},     {0x391, 50, 1},   {0x410, 64, 1},   {0x5D0, 27, 1},
        {0x627, 30, 1},    {0x905, 50, 1},    {0x985, 40, 1},   {0xA05, 40, 1},   {0xB85, 40, 1},
        {0xC05, 40, 1},    {0xD05, 40, 1},    {0xE01, 46, 1},   {0x10D0, 40, 1},  {0x1200, 100, 1},
        {0x13A0, 80, 1},   {0x16A0, 70, 1},   {0x1780, 50, 1},  {0x3041, 80, 2},  {0x30A1, 80, 2},
        {0x4E00, 2000, 2}, {0xAC00, 2000, 2}, {0x1F600, 80, 2}, {0x2200, 200, 1}, {0x2500, 128, 1}};
    QByteArray text;
    int cells = 0;
    for (quint32 place = 0; cells < 70; ++place) {
        const quint32 bits = mixBits(quint32(line), place);
        if (bits % 7 == 0)
            text += (bits & 0x100) ? ((bits & 0x200) ? "\x1b[1;3m" : "\x1b[1;23m")
                                   : ((bits & 0x200) ? "\x1b[22;3m" : "\x1b[22;23m");
        const Range &range = ranges[(bits >> 12) % std::size(ranges)];
        text += utf8Of(range.first + (bits >> 3) % range.count);
        cells += range.cells;
    }
    return text + "\x1b[0m\r\n";
}

// Random escape sequences between random characters: colours, attributes, moves, erases,
// inserts and deletes, scrolls, repeats, titles and the line-drawing character set. No
// mode that would hide the marker (reverse screen, the alternate screen) is changed, and
// no colour is the marker's green.
QByteArray escapesLine(int line)
{
    QByteArray text;
    for (quint32 place = 0; place < 24; ++place) {
        const quint32 bits = mixBits(quint32(line), place);
        const quint32 more = mixBits(quint32(line), place + 1000);
        switch (bits % 16) {
        case 0:
            text += "\x1b[" + below(more, 10) + ';' + below(more >> 8, 8) + 'H';
            break;
        case 1:
            text += "\x1b[" + below(more, 5) + "ABCD"[(more >> 4) % 4];
            break;
        case 2:
            text += "\x1b[" + below(more, 3) + "KJ"[(more >> 4) % 2];
            break;
        case 3:
            text += "\x1b[" + below(more, 4) + "@PXLMST"[(more >> 4) % 7];
            break;
        case 4:
            // Blue at 160: an erase in a background the marker's test takes for its green
            // would end the round before the output did.
            text += "\x1b[38;5;" + paletteEntry(more) + ";48;2;" + below(more >> 8, 256) + ';' +
                    below(more >> 16, 256) + ";160m";
            break;
        case 5:
            text += "\x1b[" + below(more, 10) + ';' + below(more >> 8, 30) + 'm';
            break;
        case 6:
            text += "\x1b[4:" + below(more, 6) + "m\x1b[58;5;" + paletteEntry(more >> 8) + 'm';
            break;
        case 7:
            text += "x\x1b[" + below(more, 9) + 'b';
            break;
        case 8:
            text += "\x1b]2;title " + QByteArray::number(line) + '\x07';
            break;
        case 9:
            text += "\x1b(0lqqk\x1b(B";
            break;
        case 10:
            text += "\t\b";
            break;
        default:
            text += utf8Of(char32_t(0xA1 + more % 0x2F00)) + char(0x21 + (more >> 16) % 94);
            break;
        }
    }
    return text + "\x1b[0m\r\n";
}

// The outputs the other terminal benchmarks use, then those above.
std::vector<std::pair<QString, Bench::LineGenerator>> paintedOutputs()
{
    std::vector<std::pair<QString, Bench::LineGenerator>> outputs = Bench::terminalOutputs();
    outputs.emplace_back(QStringLiteral("many-scripts"), manyScriptsLine);
    outputs.emplace_back(QStringLiteral("escapes"), escapesLine);
    return outputs;
}

} // namespace

int main(int argc, char *argv[])
{
    // Processes that leave their parent (a tmux server) come back here, so that their
    // time is counted and they are ended with their round.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype megabytes = std::max(option(arguments, QStringLiteral("--megabytes"), 50), 1);
    const int rounds =
        std::max(option(arguments, QStringLiteral("--rounds"), 5), Bench::minimumPairs);

    const Bench::ScrollbackCost cost = Bench::measureScrollbackCost();
    std::printf("scroll-back of %d lines of 70 characters: %.0f bytes a line packed, %.0f bytes "
                "a line of resident memory\n",
                cost.lines, cost.packedBytesPerLine, cost.residentBytesPerLine);

    XServer x;
    const qsizetype displayAt = arguments.indexOf(QStringLiteral("--display"));
    if (displayAt >= 0 && displayAt + 1 < arguments.size()) {
        x.display = arguments.at(displayAt + 1);
        x.pid = findXServer(x.display);
    } else if (const auto started = startXvfb()) {
        x = *started;
    } else {
        std::printf("painted output: skipped, no X server (Xvfb is not installed and no "
                    "--display was given)\n");
        return 0;
    }
    Display *display = XOpenDisplay(x.display.toLocal8Bit().constData());
    if (!display) {
        std::printf("painted output: skipped, cannot open display %s\n", qPrintable(x.display));
        endSide(-1);
        return 0;
    }

    QTemporaryDir temporary;
    Folders folders;
    folders.base = temporary.path();
    const QString dir = QCoreApplication::applicationDirPath();
    folders.feeder = dir + QStringLiteral("/bench_terminal_feeder");
    folders.velmora = QStringLiteral(VELMORA_PROGRAM);
    folders.home = folders.base + QStringLiteral("/home");
    folders.tmuxConfig = folders.base + QStringLiteral("/tmux.conf");
    QDir().mkpath(folders.home);
    // tmux keeps as many lines as the others, shows no status line (the grid stays the
    // same), and passes 24-bit colour on to st.
    writeFile(folders.tmuxConfig, "set -g history-limit " + QByteArray::number(scrollbackLines) +
                                      "\nset -g status off\n"
                                      "set -as terminal-features ',st*:RGB'\n");
    std::vector<Side> sides = chooseSides(folders);
    // Another build of Velmora in the peers' place: a change measured against the
    // program without it, round by round.
    const qsizetype againstAt = arguments.indexOf(QStringLiteral("--against"));
    if (againstAt >= 0 && againstAt + 1 < arguments.size()) {
        sides.erase(sides.begin() + 1, sides.end());
        sides.push_back(velmoraSide(QStringLiteral("other build"), arguments.at(againstAt + 1)));
    }
    const qsizetype onlyAt = arguments.indexOf(QStringLiteral("--only"));
    if (onlyAt >= 0 && onlyAt + 1 < arguments.size()) {
        const QString only = arguments.at(onlyAt + 1);
        sides.erase(std::remove_if(sides.begin() + 1, sides.end(),
                                   [&](const Side &side) { return !side.name.startsWith(only); }),
                    sides.end());
    }

    std::vector<std::pair<QString, QString>> files;
    const qsizetype outputAt = arguments.indexOf(QStringLiteral("--output"));
    const QString onlyOutput = outputAt >= 0 ? arguments.value(outputAt + 1) : QString();
    for (const auto &[name, generator] : paintedOutputs()) {
        if (!onlyOutput.isEmpty() && name != onlyOutput)
            continue;
        const QString path = folders.base + QLatin1Char('/') + name + QStringLiteral(".out");
        if (!writeFile(path, Bench::fillOutput(megabytes * 1000 * 1000, generator) + marker))
            return 1;
        files.emplace_back(name, path);
    }

    // A first Velmora round learns the grid the pane shows; the peers get the same one.
    const QList<int> processorCounts = processorList(arguments);
    const RoundFigures first =
        runRound(sides[0], files[0].second, folders, x, display, {}, processorCounts.back());
    if (!first.ok) {
        std::printf("painted output: Velmora did not show the output; nothing measured\n");
        endSide(x.ownServer ? -1 : x.pid);
        return 1;
    }
    const Grid grid = first.grid;
    std::printf("%lld MB of each output, %d rounds, sides taking turns; a %dx%d grid, %s %g pt "
                "on X display %s (%s)\n",
                static_cast<long long>(megabytes), rounds, grid.columns, grid.rows, fontFamily,
                fontPoints, qPrintable(x.display), x.ownServer ? "Xvfb started here" : "given");
    std::printf("the same for every side: the program writing, its file, the wait before it "
                "starts, the green marker read off the screen every %d ms\n",
                pollIntervalUs / 1000);
    std::printf("what differs: Velmora is the whole file manager window with its terminal "
                "pane, the peers a bare terminal window; st keeps no scroll-back, the others "
                "keep %d lines; tmux redraws into st\n",
                scrollbackLines);
    std::printf("load average at the start: %s\n", Bench::loadAverage().constData());

    for (const int processors : processorCounts) {
        const int pinned = Bench::pinProcessors(processors);
        Bench::unpinProcessors();
        std::printf("\n=== every side and the X server pinned to %d processor%s; load average "
                    "before: %s\n",
                    pinned, pinned == 1 ? "" : "s", Bench::loadAverage().constData());
        for (const auto &[name, file] : files) {
            std::vector<std::vector<RoundFigures>> figures(sides.size());
            for (int round = 0; round < std::max(rounds, 1); ++round) {
                for (size_t s = 0; s < sides.size(); ++s) {
                    figures[s].push_back(
                        runRound(sides[s], file, folders, x, display, grid, processors));
                    warnOfUnlikeRound(sides[s], figures[s].back(), grid);
                }
            }
            printFigures(name + QStringLiteral(", pinned to %1 of the processors").arg(pinned),
                         sides, figures);
        }
        std::printf("load average after: %s\n", Bench::loadAverage().constData());
    }
    std::printf("\nload average at the end: %s\n", Bench::loadAverage().constData());
    XCloseDisplay(display);
    // The X server this program started ends with it.
    endSide(-1);
    return 0;
}
