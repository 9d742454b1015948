#include "core/work.h"

#include "platform/mount_table.h"

#include <QFutureInterface>
#include <QFutureWatcher>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace Core {

namespace {

// How long a thread with nothing to do waits for more before it ends.
constexpr auto workIdleEnd = std::chrono::seconds(30);

struct WorkLane
{
    int maxThreads = 1;
    int maxQueued = 0; // 0: no bound
    int threads = 0;
    int idle = 0;
    int running = 0;
    std::deque<std::function<void()>> queue;
    std::condition_variable wake;
};

using WorkLaneKey = std::pair<WorkShare::Kind, std::uint64_t>;

// Whether work waits for a lane's threads only within the lane's bound.
enum class WorkBound
{
    Kept,
    Ignored
};

} // namespace

struct Work::State
{
    WorkLimits limits;
    DeviceOf deviceOf;
    StartThread startThread;
    std::mutex mutex;
    std::map<WorkLaneKey, std::shared_ptr<WorkLane>> lanes;
    // The lanes that wait for a thread, which the thread maker makes in turn.
    std::deque<std::shared_ptr<WorkLane>> unmade;
    std::condition_variable makerWake;
    int running = 0;
    bool closed = false;

    std::shared_ptr<WorkLane> laneFor(const WorkLaneKey &key)
    {
        std::shared_ptr<WorkLane> &lane = lanes[key];
        if (!lane) {
            lane = std::make_shared<WorkLane>();
            switch (key.first) {
            case WorkShare::Kind::Cpu:
                lane->maxThreads = limits.cpuThreads > 0 ? limits.cpuThreads
                                                         : std::max(2, QThread::idealThreadCount());
                lane->maxQueued = limits.queuedPerOther;
                break;
            case WorkShare::Kind::Processes:
                lane->maxThreads = limits.processThreads;
                lane->maxQueued = limits.queuedPerOther;
                break;
            case WorkShare::Kind::Disk:
                lane->maxThreads = limits.threadsPerDevice;
                lane->maxQueued = limits.queuedPerDevice;
                break;
            }
            lane->maxThreads = std::max(1, lane->maxThreads);
        }
        return lane;
    }
};

namespace {

// The lane and the work object the calling thread serves, if it is one of theirs.
thread_local const void *workServedState = nullptr;
thread_local WorkLane *workServedLane = nullptr;

void serveWorkLane(std::shared_ptr<Work::State> state, std::shared_ptr<WorkLane> lane);

// Makes the lanes' threads, one after the other, until the work object goes. Making a
// thread may wait for the system (under memory pressure, say), so the asking thread,
// mostly the main one, only queues the request here.
void makeWorkThreads(const std::shared_ptr<Work::State> &state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->makerWake.wait(lock, [&] { return !state->unmade.empty() || state->closed; });
        if (state->closed)
            return;
        std::shared_ptr<WorkLane> lane = std::move(state->unmade.front());
        state->unmade.pop_front();
        lock.unlock();
        state->startThread([state, lane] { serveWorkLane(state, lane); });
        lock.lock();
    }
}

// Queues `job` on `lane`, waking an idle thread or starting one when the lane has room.
// False when the lane is full, unless its bound is ignored. Called with the state's mutex
// held.
bool enqueueWork(const std::shared_ptr<Work::State> &state, const std::shared_ptr<WorkLane> &lane,
                 std::function<void()> job, WorkBound bound = WorkBound::Kept)
{
    if (state->closed)
        return false;
    // The work that waits for a thread: the threads not running any take the first.
    const qsizetype waiting =
        qsizetype(lane->queue.size()) - qsizetype(lane->threads - lane->running);
    if (bound == WorkBound::Kept && lane->threads >= lane->maxThreads && lane->maxQueued > 0 &&
        waiting >= lane->maxQueued)
        return false;
    lane->queue.push_back(std::move(job));
    if (lane->idle >= qsizetype(lane->queue.size())) {
        lane->wake.notify_one();
        return true;
    }
    if (lane->threads >= lane->maxThreads)
        return true;
    // Counted now, so that the work that follows waits for this thread rather than ask
    // for another. Detached once made: a thread stuck in a call that never returns is
    // left to the end of the process, which never waits for it.
    ++lane->threads;
    state->unmade.push_back(lane);
    state->makerWake.notify_one();
    return true;
}

void serveWorkLane(std::shared_ptr<Work::State> state, std::shared_ptr<WorkLane> lane)
{
    workServedState = state.get();
    workServedLane = lane.get();
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (lane->queue.empty()) {
            ++lane->idle;
            const bool woken = lane->wake.wait_for(
                lock, workIdleEnd, [&] { return !lane->queue.empty() || state->closed; });
            --lane->idle;
            if (!woken || lane->queue.empty()) {
                --lane->threads;
                return;
            }
        }
        std::function<void()> job = std::move(lane->queue.front());
        lane->queue.pop_front();
        ++state->running;
        ++lane->running;
        lock.unlock();
        job();
        job = nullptr; // what the job held goes off the lock
        lock.lock();
        --state->running;
        --lane->running;
    }
}

// `work` on the path `path`, which the mount table puts on `device`: it runs where the
// path really leads. A symbolic link on the way into another device's mount hands it over
// to that device's lane, so that a mount that stopped answering holds work reached
// through a link as it holds its own, and never a thread of the link's device. There it
// waits in that lane's queue like any other work, and past the queue's bound it is
// refused: `refuse` runs instead of `work`. The links are read on a thread of the device
// that holds them, never on the asking thread.
std::function<void()> workWherePathLeads(const std::shared_ptr<Work::State> &state, QString path,
                                         std::uint64_t device, std::function<void()> work,
                                         std::function<void()> refuse, WorkBound bound,
                                         int handovers = 0)
{
    // Links that lead from device to device and back end up in some lane: the system
    // refuses such a path anyway once the work asks for it.
    constexpr int maxHandovers = 8;
    return [state, path = std::move(path), device, work = std::move(work),
            refuse = std::move(refuse), bound, handovers]() mutable {
        const QString real = Platform::followLinksWithin(path, device, state->deviceOf);
        const std::uint64_t realDevice = state->deviceOf(real);
        if (realDevice == device || handovers >= maxHandovers) {
            work();
            return;
        }
        std::unique_lock lock(state->mutex);
        // Closed, the work object went, and with it the work still queued: nobody waits.
        const bool closed = state->closed;
        const bool taken = enqueueWork(state, state->laneFor({WorkShare::Kind::Disk, realDevice}),
                                       workWherePathLeads(state, real, realDevice, std::move(work),
                                                          refuse, bound, handovers + 1),
                                       bound);
        lock.unlock();
        if (!taken && !closed && refuse)
            refuse();
    };
}

// A call of `answer` on the thread of `context`, unless it went by then, which any thread
// may make (once) through `report`. The watcher goes with `context`, and with it the
// answer: the finished signal is posted to its thread and never reaches an object that
// went meanwhile. Deleting the watcher drops the answer.
struct AnswerOnThread
{
    QFutureWatcher<void> *watcher;
    std::function<void()> report;
};

AnswerOnThread answerOnThreadOf(QObject *context, std::function<void()> answer)
{
    QFutureInterface<void> finished;
    finished.reportStarted();
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, watcher,
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         answer();
                     });
    watcher->setFuture(finished.future());
    return {watcher, [finished]() mutable { finished.reportFinished(); }};
}

// Queues `work` where `share` says, `refuse` instead once a link on the way leads to a
// lane that is full.
bool queueWork(const std::shared_ptr<Work::State> &state, const WorkShare &share,
               std::function<void()> work, std::function<void()> refuse, WorkBound bound)
{
    if (share.kind != WorkShare::Kind::Disk) {
        const std::lock_guard lock(state->mutex);
        return enqueueWork(state, state->laneFor({share.kind, 0}), std::move(work), bound);
    }
    const std::uint64_t device = state->deviceOf(share.path);
    std::function<void()> job =
        workWherePathLeads(state, share.path, device, std::move(work), std::move(refuse), bound);
    const std::lock_guard lock(state->mutex);
    return enqueueWork(state, state->laneFor({WorkShare::Kind::Disk, device}), std::move(job),
                       bound);
}

} // namespace

Work::Work(WorkLimits limits, DeviceOf deviceOf, StartThread startThread)
    : m_state(std::make_shared<State>())
{
    m_state->limits = limits;
    m_state->startThread = startThread ? std::move(startThread) : [](std::function<void()> serve) {
        std::thread(std::move(serve)).detach();
    };
    // The one thread made on the thread that makes this object; it makes all others.
    m_state->startThread([state = m_state] { makeWorkThreads(state); });
    m_state->deviceOf = deviceOf ? std::move(deviceOf) : [](const QString &path) {
        return std::uint64_t(Platform::mountDeviceOf(path));
    };
}

Work::~Work()
{
    const std::lock_guard lock(m_state->mutex);
    m_state->closed = true;
    m_state->makerWake.notify_all();
    for (auto &[key, lane] : m_state->lanes) {
        lane->queue.clear();
        lane->wake.notify_all();
    }
}

Work &Work::shared()
{
    static Work *const work = new Work;
    return *work;
}

bool Work::run(const WorkShare &share, std::function<void()> work)
{
    return queueWork(m_state, share, std::move(work), {}, WorkBound::Kept);
}

bool Work::run(const WorkShare &share, QObject *context, std::function<void()> work,
               std::function<void()> done, std::function<void()> refused)
{
    // Whether the work ran is set before the answer is reported, and read after it came.
    auto ran = std::make_shared<std::atomic<bool>>(true);
    AnswerOnThread answer =
        answerOnThreadOf(context, [ran, done = std::move(done), refused = std::move(refused)] {
            if (ran->load() || !refused)
                done();
            else
                refused();
        });
    if (queueWork(
            m_state, share,
            [work = std::move(work), report = answer.report]() mutable {
                work();
                work = nullptr;
                report();
            },
            [ran, report = answer.report] {
                ran->store(false);
                report();
            },
            WorkBound::Kept))
        return true;
    delete answer.watcher;
    return false;
}

void Work::whenRoom(const WorkShare &share, QObject *context, std::function<void()> room)
{
    // Past the bound: it only tells when the queue before it is through.
    AnswerOnThread answer = answerOnThreadOf(context, std::move(room));
    if (!queueWork(m_state, share, answer.report, {}, WorkBound::Ignored))
        delete answer.watcher; // the work object is closed
}

bool Work::runIfIdle(std::function<void()> work)
{
    std::unique_lock lock(m_state->mutex);
    std::shared_ptr<WorkLane> lane;
    if (workServedState == m_state.get()) {
        for (const auto &[key, candidate] : m_state->lanes)
            if (candidate.get() == workServedLane)
                lane = candidate;
    }
    if (!lane)
        lane = m_state->laneFor({WorkShare::Kind::Cpu, 0});
    if (lane->idle <= qsizetype(lane->queue.size()))
        return false;
    return enqueueWork(m_state, lane, std::move(work));
}

std::uint64_t Work::deviceOf(const QString &path) const
{
    return m_state->deviceOf(path);
}

bool Work::busy() const
{
    const std::lock_guard lock(m_state->mutex);
    if (m_state->running > 0)
        return true;
    return std::any_of(m_state->lanes.cbegin(), m_state->lanes.cend(),
                       [](const auto &entry) { return !entry.second->queue.empty(); });
}

} // namespace Core
