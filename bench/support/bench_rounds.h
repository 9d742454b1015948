#pragma once

// Alternating rounds of two contenders and what a round of each cost, for benchmarks
// that print a ratio: both sides run the same work in turn (A, B, A, B ...), and the
// ratio of each round is reported as its minimum, median and maximum, never as the
// best of one side against the best of the other.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace Bench {

// Processor time of the calling thread, in seconds.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Minimum, median and maximum of per-round values.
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
    return {values.front(), values[values.size() / 2], values.back()};
}

inline std::string format(const Spread &s, const char *unit = "x")
{
    char text[96];
    std::snprintf(text, sizeof text, "%.2f%s / %.2f%s / %.2f%s (min / median / max)", s.min, unit,
                  s.median, unit, s.max, unit);
    return text;
}

// One whole process, from its start to its exit: wall time, processor time (user and
// system) and peak resident memory.
struct ProcessRun
{
    double wallSeconds = 0;
    double processorSeconds = 0;
    long peakKilobytes = 0;
    int exitStatus = -1;
};

// Runs `argv` (argv[0] a path) with its output thrown away; its standard error stays.
inline ProcessRun runProcess(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const double start = monotonicSeconds();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallSeconds = monotonicSeconds() - start;
    posix_spawn_file_actions_destroy(&actions);
    run.processorSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
                           double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    run.peakKilobytes = usage.ru_maxrss;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace Bench
