#include "core/background_saver.h"

#include "core/work.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Core {

struct BackgroundSaver::State
{
    State(Write writeFile, QString file) : write(std::move(writeFile)), path(std::move(file)) {}

    const Write write;
    const QString path;
    std::mutex mutex;
    std::condition_variable settled;
    // Where the results go; cleared, under the mutex, when the saver goes.
    QObject *context = nullptr;
    std::optional<QByteArray> pending;
    std::vector<Done> pendingDone;
    // A thread writes, or is about to.
    bool running = false;
    Result<void> last;
};

namespace {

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
}

BackgroundSaver::~BackgroundSaver()
{
    (void)waitUntilSaved(lastWriteBound);
    std::lock_guard lock(m_state->mutex);
    m_state->context = nullptr;
}

void BackgroundSaver::writeInTurn(const std::shared_ptr<State> &state)
{
    std::unique_lock lock(state->mutex);
    while (state->pending) {
        const QByteArray content = std::move(*state->pending);
        state->pending.reset();
        std::vector<Done> done = std::move(state->pendingDone);
        state->pendingDone.clear();
        lock.unlock();
        Result<void> written = state->write(content);
        lock.lock();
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
    if (m_state->running)
        return;
    m_state->running = true;
    lock.unlock();
    const WorkShare share =
        m_state->path.isEmpty() ? WorkShare::cpu() : WorkShare::disk(m_state->path);
    if (Work::shared().run(share, [state = m_state] { writeInTurn(state); }))
        return;
    // The disk has more work waiting than it takes: this content is not written, and the
    // next save tries again.
    lock.lock();
    m_state->pending.reset();
    m_state->last = fail(QStringLiteral("the disk is busy"), EBUSY);
    report(m_state->context, std::exchange(m_state->pendingDone, {}), m_state->last);
    m_state->running = false;
    m_state->settled.notify_all();
}

Result<void> BackgroundSaver::waitUntilSaved(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_state->mutex);
    if (!m_state->settled.wait_for(lock, bound, [this] { return !m_state->running; }))
        return fail(QStringLiteral("the file is still being written"), ETIMEDOUT);
    return m_state->last;
}

bool BackgroundSaver::isSaving() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

} // namespace Core
