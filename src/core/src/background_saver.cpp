#include "core/background_saver.h"

#include "core/work.h"
#include "platform/last_writes.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Core {

struct BackgroundSaver::Owner
{
    // Cleared, under the state's mutex, when the saver goes.
    QObject *context = nullptr;
};

struct BackgroundSaver::State
{
    explicit State(QString file) : path(std::move(file)) {}

    // Content waiting for its turn, with the write of the saver that handed it over and
    // the steps that follow the contents it replaced and its own.
    struct Waiting
    {
        QByteArray content;
        Write write;
        std::vector<Then> then;
    };
    // Who is told how the write of a content ended.
    struct Told
    {
        Done done;
        std::shared_ptr<Owner> owner;
    };

    const QString path;
    std::mutex mutex;
    std::condition_variable settled;
    std::optional<Waiting> pending;
    std::vector<Told> pendingTold;
    // The content a thread is writing now.
    std::optional<QByteArray> inFlight;
    // What was not written went to a writer that outlives the application: the saver's
    // threads write nothing more.
    bool handedOver = false;
    // A thread writes, or is about to.
    bool running = false;
    // While the application quits with content of the file still to write, it holds the
    // file's lock, so that a start meanwhile reads the file only once that content is in.
    bool lockHeld = false;
    // Contents handed over, and how many of them are written, replaced by a newer one
    // that is written, or handed over: a read waits until the second reaches the first.
    std::uint64_t handed = 0;
    std::uint64_t finished = 0;
    Result<void> last;
};

namespace {

// Whether the application is quitting.
std::atomic<bool> applicationQuitting{false};

// The states of the files that savers, or writes still under way, hold: the savers of a
// file share one, so that they take turns, and quitting hands over what each has not
// written. A state goes with the last saver and the last write that hold it.
class SavedFiles
{
public:
    static SavedFiles &instance()
    {
        static SavedFiles *const files = new SavedFiles;
        return *files;
    }
    std::shared_ptr<BackgroundSaver::State> stateOf(const QString &path)
    {
        if (path.isEmpty())
            return std::make_shared<BackgroundSaver::State>(path);
        std::lock_guard lock(m_mutex);
        std::erase_if(m_states, [](const auto &entry) { return entry.second.expired(); });
        std::weak_ptr<BackgroundSaver::State> &known = m_states[path];
        std::shared_ptr<BackgroundSaver::State> state = known.lock();
        if (!state) {
            state = std::make_shared<BackgroundSaver::State>(path);
            known = state;
        }
        return state;
    }
    std::shared_ptr<BackgroundSaver::State> find(const QString &path)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_states.find(path);
        return found != m_states.end() ? found->second.lock() : nullptr;
    }
    std::vector<std::shared_ptr<BackgroundSaver::State>> all()
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::shared_ptr<BackgroundSaver::State>> states;
        for (const auto &entry : m_states) {
            if (auto state = entry.second.lock())
                states.push_back(std::move(state));
        }
        return states;
    }

private:
    std::mutex m_mutex;
    std::map<QString, std::weak_ptr<BackgroundSaver::State>> m_states;
};

// Called with the state's mutex held, so that no owner's context can go meanwhile; a
// posted call that the context never receives goes with it. One call for each run of
// the same owner, in the order the contents were handed over.
void report(std::vector<BackgroundSaver::State::Told> told, const Result<void> &written)
{
    auto from = told.begin();
    while (from != told.end()) {
        const std::shared_ptr<BackgroundSaver::Owner> owner = from->owner;
        auto to = std::find_if(from, told.end(), [&](const auto &t) { return t.owner != owner; });
        std::vector<BackgroundSaver::Done> done;
        for (auto it = from; it != to; ++it) {
            if (it->done)
                done.push_back(std::move(it->done));
        }
        if (owner->context && !done.empty())
            QMetaObject::invokeMethod(
                owner->context,
                [done = std::move(done), written] {
                    for (const BackgroundSaver::Done &call : done)
                        call(written);
                },
                Qt::QueuedConnection);
        from = to;
    }
}

// A start of the application while this one quits reads the file only once it can take
// the file's lock: held while anything of the file is left for this process to write, it
// neither reads content that is about to be replaced nor has its own save replaced by it.
// Called with the state's mutex held; the lock lives in the runtime folder, so taking it
// never waits on a disk.
void holdFileWhileQuitting(BackgroundSaver::State &state)
{
    if (!applicationQuitting || state.lockHeld || state.path.isEmpty() ||
        (!state.pending && !state.inFlight))
        return;
    state.lockHeld = Platform::holdLastWriteLock(state.path);
}

// Lets the file's lock go once nothing of it is left to write, so that a start waits only
// while a write of it is really under way. Called with the state's mutex held.
void letFileGoOnceWritten(BackgroundSaver::State &state)
{
    if (!state.lockHeld || state.pending || state.inFlight)
        return;
    Platform::releaseLastWriteLock(state.path);
    state.lockHeld = false;
}

// Waits until the contents handed to the state so far are finished.
Result<void> waitForTurn(BackgroundSaver::State &state)
{
    std::unique_lock lock(state.mutex);
    const std::uint64_t target = state.handed;
    state.settled.wait(lock, [&] { return state.finished >= target; });
    return state.last;
}

} // namespace

BackgroundSaver::BackgroundSaver(Write write, QObject *context, QString path)
    : m_write(std::move(write)), m_owner(std::make_shared<Owner>()),
      m_state(SavedFiles::instance().stateOf(path))
{
    m_owner->context = context;
}

BackgroundSaver::~BackgroundSaver()
{
    if (applicationQuitting)
        (void)handOver(*m_state);
    std::lock_guard lock(m_state->mutex);
    m_owner->context = nullptr;
}

void BackgroundSaver::quitting()
{
    applicationQuitting = true;
    for (const std::shared_ptr<State> &state : SavedFiles::instance().all()) {
        std::lock_guard lock(state->mutex);
        holdFileWhileQuitting(*state);
    }
}

bool BackgroundSaver::isQuitting()
{
    return applicationQuitting;
}

void BackgroundSaver::quittingEnded()
{
    applicationQuitting = false;
    for (const std::shared_ptr<State> &state : SavedFiles::instance().all()) {
        std::lock_guard lock(state->mutex);
        state->handedOver = false;
        if (std::exchange(state->lockHeld, false))
            Platform::releaseLastWriteLock(state->path);
    }
}

bool BackgroundSaver::handOverAtQuit()
{
    quitting();
    bool handed = false;
    for (const std::shared_ptr<State> &state : SavedFiles::instance().all())
        handed = handOver(*state) || handed;
    return handed;
}

bool BackgroundSaver::handOver(State &state)
{
    std::lock_guard lock(state.mutex);
    // The newest content: what waits, else what is being written, which the application
    // ending would cut off.
    std::optional<QByteArray> content =
        state.pending ? std::optional(state.pending->content) : state.inFlight;
    if (!content || state.path.isEmpty())
        return false;
    state.pending.reset();
    state.pendingTold.clear();
    state.inFlight.reset();
    state.handedOver = true;
    // The writer shares the lock this process holds, and holds it alone once the process
    // has ended.
    state.lockHeld = false;
    state.finished = state.handed;
    state.settled.notify_all();
    return Platform::writeWhenLetGo(state.path, *content);
}

void BackgroundSaver::writeInTurn(const std::shared_ptr<State> &state)
{
    std::unique_lock lock(state->mutex);
    while (state->pending && !state->handedOver) {
        const State::Waiting waiting = std::move(*state->pending);
        state->pending.reset();
        const std::uint64_t ticket = state->handed;
        state->inFlight = waiting.content;
        std::vector<State::Told> told = std::exchange(state->pendingTold, {});
        lock.unlock();
        Result<void> written = waiting.write(waiting.content);
        if (written) {
            for (const Then &step : waiting.then)
                step();
        }
        lock.lock();
        state->inFlight.reset();
        state->last = written;
        state->finished = std::max(state->finished, ticket);
        report(std::move(told), written);
        state->settled.notify_all();
    }
    state->running = false;
    letFileGoOnceWritten(*state);
    state->settled.notify_all();
}

void BackgroundSaver::save(QByteArray content, Done done, Then then)
{
    std::unique_lock lock(m_state->mutex);
    std::vector<Then> steps =
        m_state->pending ? std::move(m_state->pending->then) : std::vector<Then>();
    if (then)
        steps.push_back(std::move(then));
    m_state->pending = State::Waiting{std::move(content), m_write, std::move(steps)};
    m_state->pendingTold.push_back({std::move(done), m_owner});
    ++m_state->handed;
    holdFileWhileQuitting(*m_state);
    if (m_state->handedOver) {
        lock.unlock();
        (void)handOver(*m_state);
        return;
    }
    if (m_state->running)
        return;
    m_state->running = true;
    lock.unlock();
    const WorkShare share =
        m_state->path.isEmpty() ? WorkShare::cpu() : WorkShare::disk(m_state->path);
    if (Work::shared().run(share, [state = m_state] { writeInTurn(state); }))
        return;
    // The disk has more work waiting than it takes: this content is not written, and the
    // next save tries again; at quit there is no next save, so a writer of its own takes
    // it.
    lock.lock();
    m_state->running = false;
    if (applicationQuitting && !m_state->path.isEmpty()) {
        lock.unlock();
        (void)handOver(*m_state);
        return;
    }
    m_state->pending.reset();
    m_state->finished = m_state->handed;
    m_state->last = fail(QStringLiteral("the disk is busy"), EBUSY);
    letFileGoOnceWritten(*m_state);
    report(std::exchange(m_state->pendingTold, {}), m_state->last);
    m_state->settled.notify_all();
}

Result<void> BackgroundSaver::waitUntilSaved()
{
    return waitForTurn(*m_state);
}

Result<void> BackgroundSaver::waitForWrites(const QString &path)
{
    const std::shared_ptr<State> state = SavedFiles::instance().find(path);
    if (!state)
        return {};
    return waitForTurn(*state);
}

bool BackgroundSaver::isSaving() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

} // namespace Core
