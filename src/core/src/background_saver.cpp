#include "core/background_saver.h"

#include "core/work.h"
#include "platform/last_writes.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Core {

struct BackgroundSaver::State
{
    State(Write writeFile, QString file) : write(std::move(writeFile)), path(std::move(file))
    {
        if (!path.isEmpty())
            device = Work::shared().deviceOf(path);
    }

    const Write write;
    const QString path;
    // The device of `path`, when there is one.
    std::optional<std::uint64_t> device;
    std::mutex mutex;
    std::condition_variable settled;
    // Where the results go; cleared, under the mutex, when the saver goes.
    QObject *context = nullptr;
    std::optional<QByteArray> pending;
    std::vector<Done> pendingDone;
    // The content a thread is writing now.
    std::optional<QByteArray> inFlight;
    // What was not written went to a writer that outlives the application: the saver's
    // threads write nothing more.
    bool handedOver = false;
    // A thread writes, or is about to.
    bool running = false;
    Result<void> last;
};

namespace {

// The devices on which a last write was waited for in vain, until a write there ends.
// A slow disk and one that no longer answers look the same from here, so the first wait
// has a bound; but once one has run out, the disk is known not to answer, and quitting
// waits for no other file on it: one bound in all, not one per file.
class UnansweringDevices
{
public:
    static UnansweringDevices &instance()
    {
        static UnansweringDevices *const devices = new UnansweringDevices;
        return *devices;
    }
    bool contains(std::uint64_t device)
    {
        std::lock_guard lock(m_mutex);
        return m_devices.contains(device);
    }
    void add(std::uint64_t device)
    {
        std::lock_guard lock(m_mutex);
        m_devices.insert(device);
    }
    void answered(std::uint64_t device)
    {
        std::lock_guard lock(m_mutex);
        m_devices.erase(device);
    }

private:
    std::mutex m_mutex;
    std::set<std::uint64_t> m_devices;
};

// Whether the application is quitting.
std::atomic<bool> applicationQuitting{false};

// The savers that live, for handing over their content at quit.
class LiveSavers
{
public:
    static LiveSavers &instance()
    {
        static LiveSavers *const savers = new LiveSavers;
        return *savers;
    }
    void add(const std::shared_ptr<BackgroundSaver::State> &state)
    {
        std::lock_guard lock(m_mutex);
        m_states.insert(state);
    }
    void remove(const std::shared_ptr<BackgroundSaver::State> &state)
    {
        std::lock_guard lock(m_mutex);
        m_states.erase(state);
    }
    std::vector<std::shared_ptr<BackgroundSaver::State>> all()
    {
        std::lock_guard lock(m_mutex);
        return {m_states.begin(), m_states.end()};
    }

private:
    std::mutex m_mutex;
    std::set<std::shared_ptr<BackgroundSaver::State>> m_states;
};

// Called with the state's mutex held, so that the context cannot go meanwhile; a posted
// call that the context never receives goes with it.
void report(QObject *context, std::vector<BackgroundSaver::Done> done, const Result<void> &written)
{
    if (!context || done.empty())
        return;
    QMetaObject::invokeMethod(
        context,
        [done = std::move(done), written] {
            for (const BackgroundSaver::Done &call : done) {
                if (call)
                    call(written);
            }
        },
        Qt::QueuedConnection);
}

} // namespace

BackgroundSaver::BackgroundSaver(Write write, QObject *context, QString path)
    : m_state(std::make_shared<State>(std::move(write), std::move(path)))
{
    m_state->context = context;
    LiveSavers::instance().add(m_state);
}

BackgroundSaver::~BackgroundSaver()
{
    if (applicationQuitting)
        (void)handOver(*m_state);
    else
        (void)waitUntilSaved(lastWriteBound);
    LiveSavers::instance().remove(m_state);
    std::lock_guard lock(m_state->mutex);
    m_state->context = nullptr;
}

void BackgroundSaver::quitting()
{
    applicationQuitting = true;
}

bool BackgroundSaver::isQuitting()
{
    return applicationQuitting;
}

void BackgroundSaver::quittingEnded()
{
    applicationQuitting = false;
}

bool BackgroundSaver::handOverAtQuit()
{
    quitting();
    bool handed = false;
    for (const std::shared_ptr<State> &state : LiveSavers::instance().all())
        handed = handOver(*state) || handed;
    return handed;
}

bool BackgroundSaver::handOver(State &state)
{
    std::lock_guard lock(state.mutex);
    // The newest content: what waits, else what is being written, which the application
    // ending would cut off.
    std::optional<QByteArray> content = state.pending ? state.pending : state.inFlight;
    if (!content || state.path.isEmpty())
        return false;
    state.pending.reset();
    state.pendingDone.clear();
    state.inFlight.reset();
    state.handedOver = true;
    return Platform::writeWhenLetGo(state.path, *content);
}

void BackgroundSaver::writeInTurn(const std::shared_ptr<State> &state)
{
    std::unique_lock lock(state->mutex);
    while (state->pending && !state->handedOver) {
        const QByteArray content = std::move(*state->pending);
        state->pending.reset();
        state->inFlight = content;
        std::vector<Done> done = std::move(state->pendingDone);
        state->pendingDone.clear();
        lock.unlock();
        Result<void> written = state->write(content);
        if (state->device)
            UnansweringDevices::instance().answered(*state->device);
        lock.lock();
        state->inFlight.reset();
        state->last = written;
        report(state->context, std::move(done), written);
    }
    state->running = false;
    state->settled.notify_all();
}

void BackgroundSaver::save(QByteArray content, Done done)
{
    std::unique_lock lock(m_state->mutex);
    m_state->pending = std::move(content);
    m_state->pendingDone.push_back(std::move(done));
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
        m_state->settled.notify_all();
        lock.unlock();
        (void)handOver(*m_state);
        return;
    }
    m_state->pending.reset();
    m_state->last = fail(QStringLiteral("the disk is busy"), EBUSY);
    report(m_state->context, std::exchange(m_state->pendingDone, {}), m_state->last);
    m_state->settled.notify_all();
}

Result<void> BackgroundSaver::waitUntilSaved(std::chrono::milliseconds bound)
{
    const auto stillWriting = [] {
        return fail(QStringLiteral("the file is still being written"), ETIMEDOUT);
    };
    const std::optional<std::uint64_t> device = m_state->device;
    std::unique_lock lock(m_state->mutex);
    if (!m_state->running)
        return m_state->last;
    if (applicationQuitting)
        return stillWriting();
    if (device && UnansweringDevices::instance().contains(*device))
        return stillWriting();
    if (!m_state->settled.wait_for(lock, bound, [this] { return !m_state->running; })) {
        if (device)
            UnansweringDevices::instance().add(*device);
        return stillWriting();
    }
    return m_state->last;
}

bool BackgroundSaver::isSaving() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

} // namespace Core
