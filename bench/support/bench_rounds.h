#pragma once

// Fair comparisons for the benchmarks that print a ratio: the contenders take turns
// (A, B, A, B, ...) so that a busy moment of the machine weighs on both alike, each
// round gives one ratio, and the spread of those ratios is printed, never the best run
// of one side against the best run of the other. Programs are timed as whole processes
// from exec to exit, with their processor time and peak memory.

#include <QByteArray>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Bench {

// At least this many pairs of rounds for any printed ratio.
constexpr int minimumPairs = 5;

// The monotonic clock, which every process of the machine reads alike.
inline qint64 monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One whole run of a program.
struct ProcessRun
{
    qint64 startedAtNs = 0; // the monotonic clock just before the exec, for clocks the child reads
    double wallMs = 0;
    double cpuMs = 0; // user and system time of the process
    double peakMiB = 0;
    int status = -1;   // the exit code, or -1 when it did not start or end normally
    QByteArray output; // standard output, when asked for
};

namespace Detail {

// Runs `program` from this process (see runProcess). Standard output goes to
// `outputFile` when one is named.
inline ProcessRun spawn(const QByteArray &program, const QList<QByteArray> &arguments,
                        bool keepOutput, const QByteArray &errorFile, char **environment,
                        const QByteArray &outputFile = {})
{
    QList<QByteArray> encoded{program};
    encoded += arguments;
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputFile.isEmpty()) {
        keepOutput = false;
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.constData(),
                                         O_WRONLY | O_TRUNC, 0);
    } else if (keepOutput && ::pipe2(pipeEnds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    } else {
        keepOutput = false;
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (!errorFile.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProcessRun run;
    QElapsedTimer timer;
    timer.start();
    run.startedAtNs = monotonicNanoseconds();
    pid_t child = 0;
    const int started =
        ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (keepOutput) {
        ::close(pipeEnds[1]);
        char buffer[65536];
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, got);
        ::close(pipeEnds[0]);
    }
    if (started != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return run;
    run.wallMs = double(timer.nsecsElapsed()) / 1e6;
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline bool writeMessage(int fd, const QByteArray &message)
{
    const quint64 size = quint64(message.size());
    QByteArray whole(reinterpret_cast<const char *>(&size), sizeof size);
    whole += message;
    for (qsizetype done = 0; done < whole.size();) {
        const ssize_t wrote = ::write(fd, whole.constData() + done, size_t(whole.size() - done));
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

inline bool readExactly(int fd, char *to, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t got = ::read(fd, to + done, size - done);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

inline std::optional<QByteArray> readMessage(int fd)
{
    quint64 size = 0;
    if (!readExactly(fd, reinterpret_cast<char *>(&size), sizeof size))
        return std::nullopt;
    QByteArray message(qsizetype(size), Qt::Uninitialized);
    if (!readExactly(fd, message.data(), size))
        return std::nullopt;
    return message;
}

struct Spawner
{
    int requests = -1;
    int answers = -1;
};

inline Spawner &spawner()
{
    static Spawner s;
    return s;
}

// The spawner's loop: one request, one run, one answer, until the benchmark ends.
[[noreturn]] inline void serve(int requests, int answers)
{
    while (const auto message = readMessage(requests)) {
        QDataStream in(*message);
        QByteArray program;
        QList<QByteArray> arguments;
        QByteArray outputFile;
        QByteArray errorFile;
        QList<QByteArray> environment;
        QByteArray affinity;
        in >> program >> arguments >> outputFile >> errorFile >> environment >> affinity;
        if (affinity.size() == sizeof(cpu_set_t))
            sched_setaffinity(0, sizeof(cpu_set_t),
                              reinterpret_cast<const cpu_set_t *>(affinity.constData()));
        std::vector<char *> env;
        for (QByteArray &entry : environment)
            env.push_back(entry.data());
        env.push_back(nullptr);
        const ProcessRun run = spawn(program, arguments, false, errorFile, env.data(), outputFile);
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        out << run.startedAtNs << run.wallMs << run.cpuMs << run.peakMiB << run.status;
        if (!writeMessage(answers, answer))
            break;
    }
    ::_exit(0);
}

} // namespace Detail

// Starts the small process that runProcess starts programs from; call it first thing
// in main, while this process is still small. A child's peak memory as the system
// counts it includes the memory of the process it was started from up to its exec, so
// programs started from a benchmark that holds large listings would all seem to peak
// at the benchmark's size. The spawner itself stays small: the output of a run goes to
// a file that the benchmark reads, never through the spawner.
inline void startSpawner()
{
    int requests[2];
    int answers[2];
    if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(requests[1]);
        ::close(answers[0]);
        Detail::serve(requests[0], answers[1]);
    }
    ::close(requests[0]);
    ::close(answers[1]);
    if (pid < 0) {
        ::close(requests[1]);
        ::close(answers[0]);
        return;
    }
    Detail::spawner() = {requests[1], answers[0]};
}

// Runs `program` with `arguments` from exec to exit, with this process's environment
// and processor affinity as they are now. posix_spawn starts it without copying a
// memory map (after a fork every written page would fault again). Standard output goes
// to /dev/null unless `keepOutput`, in which case a pipe collects it; standard error
// goes to `errorFile` when one is named. Goes through the spawner when one was started.
inline ProcessRun runProcess(const QString &program, const QStringList &arguments,
                             bool keepOutput = false, const QByteArray &errorFile = {})
{
    QList<QByteArray> encoded;
    for (const QString &argument : arguments)
        encoded.append(argument.toLocal8Bit());
    const Detail::Spawner &spawner = Detail::spawner();
    if (spawner.requests < 0)
        return Detail::spawn(program.toLocal8Bit(), encoded, keepOutput, errorFile, environ);
    QList<QByteArray> environment;
    for (char **entry = environ; *entry; ++entry)
        environment.append(QByteArray(*entry));
    cpu_set_t affinity;
    CPU_ZERO(&affinity);
    sched_getaffinity(0, sizeof affinity, &affinity);
    std::optional<QTemporaryFile> output;
    if (keepOutput) {
        output.emplace();
        if (!output->open())
            return {};
    }
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out << program.toLocal8Bit() << encoded
        << (output ? QFile::encodeName(output->fileName()) : QByteArray()) << errorFile
        << environment << QByteArray(reinterpret_cast<const char *>(&affinity), sizeof affinity);
    ProcessRun run;
    if (!Detail::writeMessage(spawner.requests, request))
        return run;
    const auto answer = Detail::readMessage(spawner.answers);
    if (!answer)
        return run;
    QDataStream in(*answer);
    in >> run.startedAtNs >> run.wallMs >> run.cpuMs >> run.peakMiB >> run.status;
    if (output)
        run.output = output->readAll();
    return run;
}

// The smallest, middle and largest of a set of per-round figures.
struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return {values.front(), median, values.back()};
}

// The figures of two contenders over alternating rounds; ratios are A over B, round by
// round.
struct Pairs
{
    std::vector<double> a;
    std::vector<double> b;

    Spread ratio() const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            ratios.push_back(b[i] > 0 ? a[i] / b[i] : 0);
        return spreadOf(ratios);
    }
};

// Runs `a` then `b`, `pairs` times; each returns its figure for the round.
template <typename A, typename B> Pairs alternate(int pairs, A a, B b)
{
    Pairs result;
    for (int i = 0; i < std::max(pairs, minimumPairs); ++i) {
        result.a.push_back(a());
        result.b.push_back(b());
    }
    return result;
}

// "min / median / max" of a spread, each with `decimals` places.
inline QByteArray spreadText(const Spread &s, int decimals = 2)
{
    return QByteArray::number(s.min, 'f', decimals) + " / " +
           QByteArray::number(s.median, 'f', decimals) + " / " +
           QByteArray::number(s.max, 'f', decimals);
}

namespace Detail {

// The processors this process was given when it started (by taskset, say), which
// pinning narrows and unpinning gives back.
inline const cpu_set_t &givenProcessors()
{
    static const cpu_set_t given = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }();
    return given;
}

} // namespace Detail

// Keeps this process, and every process it starts from now on, on the first `wanted`
// processors it was given; returns how many it got.
inline int pinProcessors(int wanted)
{
    const cpu_set_t &allowed = Detail::givenProcessors();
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

// Every processor the process was given again, after pinProcessors; returns how many.
inline int unpinProcessors()
{
    const cpu_set_t &given = Detail::givenProcessors();
    sched_setaffinity(0, sizeof given, &given);
    return CPU_COUNT(&given);
}

// The load averages of the machine (1, 5 and 15 minutes), printed with the figures:
// other programs running at the same time make every figure less certain.
inline QByteArray loadAverage()
{
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) != 3)
        return "unknown";
    return QByteArray::number(load[0], 'f', 2) + ' ' + QByteArray::number(load[1], 'f', 2) + ' ' +
           QByteArray::number(load[2], 'f', 2);
}

// The load averages when a set of rounds began, printed beside those when it ended.
class LoadSpan
{
public:
    LoadSpan() : m_before(loadAverage()) {}

    // "load average before 0.52 0.40 0.33, after 1.10 0.61 0.40"
    QByteArray text() const
    {
        return "load average before " + m_before + ", after " + loadAverage();
    }

private:
    QByteArray m_before;
};

// How many processors this process may run on now: the ones pinned, or all it was given.
inline int processorsNow()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

} // namespace Bench
