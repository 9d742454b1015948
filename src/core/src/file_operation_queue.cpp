#include "core/file_operation_queue.h"

#include "core/byte_count.h"
#include "core/localized_text.h"

#include <QThread>

#include <algorithm>

#include <condition_variable>
#include <mutex>

namespace Core {

// Whether a batch's work has started and ended, so that a queue going away can wait
// for a cancelled batch to let go of its files.
struct FileOperationQueue::WorkState
{
    std::mutex mutex;
    std::condition_variable ended;
    bool started = false;
    bool finished = false;
};

namespace {

// How long a queue going away waits for its cancelled batch: a copy stops within one
// chunk, any other item finishes first.
constexpr auto stopWait = std::chrono::seconds(10);

} // namespace

FileOperationQueue::FileOperationQueue(Runner runner, std::function<Clock::time_point()> clock,
                                       QObject *parent)
    : QObject(parent), m_runner(std::move(runner)), m_clock(std::move(clock))
{
    Q_ASSERT(m_runner && m_clock);
}

FileOperationQueue::~FileOperationQueue()
{
    if (!m_running)
        return;
    m_running->progress->cancel();
    WorkState &state = *m_running->state;
    std::unique_lock lock(state.mutex);
    if (state.started)
        state.ended.wait_for(lock, stopWait, [&] { return state.finished; });
}

FileOperationQueue::Runner FileOperationQueue::threadRunner()
{
    return [](QObject *context, std::function<void()> work, std::function<void()> done) {
        QThread *thread = QThread::create(std::move(work));
        connect(thread, &QThread::finished, context, std::move(done));
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    };
}

void FileOperationQueue::enqueue(Batch batch)
{
    // Failures said before belong to work the user has moved on from.
    m_failures = {};
    m_waiting.push_back(std::move(batch));
    if (!m_running)
        startNext();
}

void FileOperationQueue::startNext()
{
    if (m_waiting.empty()) {
        Q_EMIT changed();
        return;
    }
    m_running = std::make_unique<Running>(Running{std::move(m_waiting.front()),
                                                  std::make_shared<OperationProgress>(), m_clock(),
                                                  std::make_shared<WorkState>()});
    m_waiting.pop_front();
    auto work = [work = m_running->batch.work, progress = m_running->progress,
                 state = m_running->state] {
        {
            std::lock_guard lock(state->mutex);
            state->started = true;
        }
        work(*progress);
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->ended.notify_all();
    };
    Q_EMIT changed();
    m_runner(this, std::move(work), [this] { finish(); });
}

void FileOperationQueue::finish()
{
    const std::unique_ptr<Running> ended = std::move(m_running);
    if (ended && ended->batch.done)
        ended->batch.done();
    startNext();
}

void FileOperationQueue::reportFailures(FailedAct act, const QList<ItemFailure> &failures)
{
    if (failures.isEmpty())
        return;
    m_failures = failureReport(act, failures);
    Q_EMIT changed();
}

void FileOperationQueue::dismissFailures()
{
    if (m_failures.isEmpty())
        return;
    m_failures = {};
    Q_EMIT changed();
}

FailedAct FileOperationQueue::failedAct(Kind kind)
{
    switch (kind) {
    case Kind::Copy:
        return FailedAct::Copy;
    case Kind::Move:
        return FailedAct::Move;
    case Kind::Trash:
        return FailedAct::Trash;
    case Kind::Delete:
        return FailedAct::Delete;
    }
    return FailedAct::Copy;
}

std::optional<FileOperationQueue::Kind> FileOperationQueue::runningKind() const
{
    return m_running ? std::optional(m_running->batch.kind) : std::nullopt;
}

OperationProgress::Snapshot FileOperationQueue::progress() const
{
    return m_running ? m_running->progress->snapshot() : OperationProgress::Snapshot{};
}

std::optional<FileOperationQueue::Clock::time_point> FileOperationQueue::progressDueAt() const
{
    if (!m_running)
        return std::nullopt;
    return m_running->startedAt + progressDelay;
}

bool FileOperationQueue::showsProgress(Clock::time_point now) const
{
    const auto due = progressDueAt();
    return due && now >= *due;
}

void FileOperationQueue::cancel()
{
    if (!m_running || m_running->progress->isCancelled())
        return;
    m_running->progress->cancel();
    Q_EMIT changed();
}

double FileOperationQueue::progressFraction(const OperationProgress::Snapshot &progress)
{
    if (progress.bytesTotal > 0)
        return double(std::min(progress.bytesDone, progress.bytesTotal)) /
               double(progress.bytesTotal);
    if (progress.itemCount > 0)
        return double(std::min(progress.itemsDone, progress.itemCount)) /
               double(progress.itemCount);
    return 0;
}

QString FileOperationQueue::progressText(Kind kind, const OperationProgress::Snapshot &progress)
{
    if (progress.cancelled)
        return localizedText(QStringLiteral("停止しています…"), QStringLiteral("Stopping…"));
    const qsizetype current = std::min(progress.itemsDone + 1, progress.itemCount);
    const qsizetype of = progress.itemCount;
    // One item gets a text of its own: "Copying 1 of 1 items" reads wrong.
    const bool one = progress.itemCount == 1;
    QString text;
    switch (kind) {
    case Kind::Copy:
        text = one ? localizedText(QStringLiteral("1 項目をコピー中"),
                                   QStringLiteral("Copying 1 item"))
                   : localizedCount(QStringLiteral("{0} 項目中 {1} 項目をコピー中"),
                                    QStringLiteral("Copying {1} of {0} item"),
                                    QStringLiteral("Copying {1} of {0} items"), of, current);
        break;
    case Kind::Move:
        text =
            one ? localizedText(QStringLiteral("1 項目を移動中"), QStringLiteral("Moving 1 item"))
                : localizedCount(QStringLiteral("{0} 項目中 {1} 項目を移動中"),
                                 QStringLiteral("Moving {1} of {0} item"),
                                 QStringLiteral("Moving {1} of {0} items"), of, current);
        break;
    case Kind::Trash:
        text = one ? localizedText(QStringLiteral("1 項目をゴミ箱に入れています"),
                                   QStringLiteral("Moving 1 item to the Trash"))
                   : localizedCount(QStringLiteral("{0} 項目中 {1} 項目をゴミ箱に入れています"),
                                    QStringLiteral("Moving {1} of {0} item to the Trash"),
                                    QStringLiteral("Moving {1} of {0} items to the Trash"), of,
                                    current);
        break;
    case Kind::Delete:
        text =
            one ? localizedText(QStringLiteral("1 項目を削除中"), QStringLiteral("Deleting 1 item"))
                : localizedCount(QStringLiteral("{0} 項目中 {1} 項目を削除中"),
                                 QStringLiteral("Deleting {1} of {0} item"),
                                 QStringLiteral("Deleting {1} of {0} items"), of, current);
        break;
    }
    if (progress.bytesTotal <= 0)
        return text;
    return text + QStringLiteral(" — ") +
           localizedText(QStringLiteral("{1} 中 {0}"), QStringLiteral("{0} of {1}"),
                         formatByteCount(progress.bytesDone), formatByteCount(progress.bytesTotal));
}

} // namespace Core
