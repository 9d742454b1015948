#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace Core {

// What a piece of work touches, which decides whose threads run it: a path's device, the
// processor alone, or child processes.
struct WorkShare
{
    enum class Kind
    {
        Cpu,
        Processes,
        Disk
    };
    Kind kind = Kind::Cpu;
    QString path; // Disk: the path the work reads or writes

    static WorkShare cpu() { return {}; }
    static WorkShare processes() { return {Kind::Processes, {}}; }
    static WorkShare disk(QString path) { return {Kind::Disk, std::move(path)}; }
};

// How many threads each share has, and how much work may wait for them.
struct WorkLimits
{
    int threadsPerDevice = 4;
    int queuedPerDevice = 512;
    int cpuThreads = 0; // 0: one per processor
    int processThreads = 8;
    int queuedPerOther = 0; // 0: no bound for the processor's and the processes' work
};

// Runs work off the asking thread and brings its answer back. Work is kept apart by what
// it touches: each device (the st_dev of the mount the path leads to, symbolic links on
// the way read by the threads of the device that holds them) has a few threads of its own
// and a bounded queue, and so do the processor's work and the child processes. A call
// stuck on a mount that stopped answering holds one thread of that device's share and
// never one another device needs; more work for that device waits in its queue, and past
// the queue's bound it is refused. Threads are detached: nothing waits for them, and the
// process may end while one is stuck. Threads that idle end on their own.
class Work
{
public:
    // The device a path is on, asked on the caller's thread: it must not touch the path
    // (the mount table's answer, say). Without it, Platform::mountDeviceOf.
    using DeviceOf = std::function<std::uint64_t(const QString &path)>;
    // Starts a detached thread that runs `serve`. Without it, std::thread.
    using StartThread = std::function<void(std::function<void()> serve)>;

    explicit Work(WorkLimits limits = {}, DeviceOf deviceOf = {}, StartThread startThread = {});
    // Work still queued is dropped; work running keeps what it needs and ends on its own.
    ~Work();
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    // The process's own, never destroyed.
    static Work &shared();

    // Runs `work` on a thread of `share`, then `done` on the thread of `context`, unless
    // `context` is gone by then. The two share their result through what they capture.
    // False when the share's queue is full: nothing runs, and the caller says so. Work on
    // a path through a symbolic link into another device's mount may still be refused
    // once the link is read, by that device's full queue: `refused` then runs on the
    // thread of `context` instead of `done`, or without it `done` runs, `work` not.
    [[nodiscard]] bool run(const WorkShare &share, QObject *context, std::function<void()> work,
                           std::function<void()> done, std::function<void()> refused = {});
    // The same with an answer: `done` gets what `work` gave; refused once the link is
    // read, `refused` runs (nothing without it).
    template <typename Answer>
    [[nodiscard]] bool ask(const WorkShare &share, QObject *context, std::function<Answer()> work,
                           std::function<void(Answer)> done, std::function<void()> refused = {})
    {
        auto answer = std::make_shared<std::optional<Answer>>();
        return run(
            share, context, [work = std::move(work), answer] { answer->emplace(work()); },
            [done = std::move(done), answer] { done(std::move(**answer)); },
            refused ? std::move(refused) : [] {});
    }
    // The same with no answer; refused once a link is read, the work is dropped.
    [[nodiscard]] bool run(const WorkShare &share, std::function<void()> work);
    // Calls `room` on the thread of `context`, unless it went by then, once the threads
    // that would run work on `share` (through the links on the way, as run() goes) have
    // taken on all the work queued for them now: the device answers again, and work it
    // refused may be asked for again. It waits in their queues past the bound.
    void whenRoom(const WorkShare &share, QObject *context, std::function<void()> room);
    // Runs `work` at once on an idle thread of the share the calling thread works for (the
    // processor's off a thread of this object); false, and nothing runs, when none idles.
    bool runIfIdle(std::function<void()> work);

    // Whether any work is queued or running.
    bool busy() const;
    // The device whose threads run work on `path`, asked as the work object asks it.
    std::uint64_t deviceOf(const QString &path) const;

    struct State; // shared with the threads, which may outlive this object

private:
    std::shared_ptr<State> m_state;
};

} // namespace Core
