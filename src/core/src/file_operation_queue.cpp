/*
 * Runs file-operation batches one at a time. enqueue appends a batch to a waiting deque and starts
 * it when nothing is running. startNext moves the front batch into m_running with a fresh
 * OperationProgress and a start time from the injected clock, then hands its work to the runner on
 * a CPU share or on the disk share of the path it touches. The runner calls back finish or refuse;
 * finish runs the batch's done callback and starts the next, so batches chain until the deque is
 * empty. Views read runningKind, progress, showsProgress and the failure report, and are told of
 * changes through changed.
 */
#include "core/file_operation_queue.h"

#include "core/byte_count.h"
#include "core/localized_text.h"

#include <QMetaObject>

#include <algorithm>

#include <cerrno>

namespace Core {

FileOperationQueue::FileOperationQueue(Runner runner, std::function<Clock::time_point()> clock,
                                       QObject *parent)
    : QObject(parent), m_runner(std::move(runner)), m_clock(std::move(clock))
{
    // Both are called later with no check: the runner for every batch started, and the clock for
    // every start time.
    Q_ASSERT(m_runner && m_clock);
}

FileOperationQueue::~FileOperationQueue()
{
    // The running work holds the same shared progress, so cancelling here still reaches it after
    // the queue is gone.
    if (m_running)
        m_running->progress->cancel();
}

FileOperationQueue::Runner FileOperationQueue::workRunner(Work &work)
{
    // The runner captures work by reference, so work must outlive every queue built with this
    // runner.
    return [&work](const WorkShare &share, QObject *context, std::function<void()> job,
                   std::function<void()> done, std::function<void()> refused) {
        return work.run(share, context, std::move(job), std::move(done), std::move(refused));
    };
}

void FileOperationQueue::enqueue(Batch batch)
{
    // Failures said before belong to work the user has moved on from.
    m_failures = {};
    m_waiting.push_back(std::move(batch));
    // With a batch already running, the new one only waits; finish starts it when the running one
    // ends.
    if (!m_running)
        startNext();
}

void FileOperationQueue::startNext()
{
    // Reached after finish has cleared m_running, so changed tells views that nothing runs any
    // more.
    if (m_waiting.empty()) {
        Q_EMIT changed();
        return;
    }
    // startedAt is what progressDueAt measures the progress delay from.
    m_running = std::make_unique<Running>(
        Running{std::move(m_waiting.front()), std::make_shared<OperationProgress>(), m_clock()});
    // The front was moved out just above, so only its empty shell is dropped here.
    m_waiting.pop_front();
    // The work holds its own progress and what its batch captured: it may outlive this
    // queue, and the window that made it.
    auto work = [work = m_running->batch.work, progress = m_running->progress] { work(*progress); };
    const QString &touches = m_running->batch.touches;
    Q_EMIT changed();
    // A batch with an empty touches path runs on the CPU share; any other runs on the disk share
    // of that path. A false return from the runner counts as a refusal.
    if (!m_runner(
            touches.isEmpty() ? WorkShare::cpu() : WorkShare::disk(touches), this, std::move(work),
            [this] { finish(); }, [this] { refuse(); }))
        refuse();
}

// The disk's threads have more waiting than they take: the batch fails as a whole, as
// one whose disk is busy, and the next one gets its turn after this call.
void FileOperationQueue::refuse()
{
    // m_running stays set until the queued lambda below calls finish, so this reference stays
    // valid while the failure is built.
    const Running &refused = *m_running;
    // A single failure stands for the whole batch, named by its touches path.
    const QList<ItemFailure> failures{ItemFailure::of(refused.batch.touches, EBUSY)};
    // Queued, so a refusal met inside startNext does not re-enter startNext through finish. The
    // act and failures are copied into the lambda because finish clears m_running before they are
    // used.
    QMetaObject::invokeMethod(
        this,
        [this, act = failedAct(refused.batch.kind), failures] {
            // finish runs first and may start the next batch; the report is set afterwards.
            // startNext does not clear failures, so the report survives the next start.
            finish();
            reportFailures(act, failures);
        },
        Qt::QueuedConnection);
}

void FileOperationQueue::finish()
{
    // Moved into a local, so m_running is already null while done runs and startNext sees no
    // running batch. The ended batch is destroyed only when this returns, after startNext.
    const std::unique_ptr<Running> ended = std::move(m_running);
    if (ended && ended->batch.done)
        ended->batch.done();
    startNext();
}

void FileOperationQueue::reportFailures(FailedAct act, const QList<ItemFailure> &failures)
{
    if (failures.isEmpty())
        return;
    // A new report replaces any earlier one rather than adding to it.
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
    // Reached only for a value outside the listed enumerators.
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
    // A batch started at time t shows its progress from t + progressDelay on.
    return m_running->startedAt + progressDelay;
}

bool FileOperationQueue::showsProgress(Clock::time_point now) const
{
    const auto due = progressDueAt();
    // False while nothing runs, because due is then empty.
    return due && now >= *due;
}

void FileOperationQueue::cancel()
{
    // A second cancel of the same batch returns here, so changed is emitted once per batch.
    if (!m_running || m_running->progress->isCancelled())
        return;
    m_running->progress->cancel();
    Q_EMIT changed();
}

double FileOperationQueue::progressFraction(const OperationProgress::Snapshot &progress)
{
    // Bytes are preferred over items, and each count is capped at its total. For example, 150 of
    // 100 bytes gives 1.0; with no byte total, 3 of 4 items gives 0.75; with neither total, the
    // result is 0.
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
    // The item shown is one-based and capped at the count: 2 done of 5 reads "3 of 5", and 5 done
    // of 5 stays "5 of 5".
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
    // The byte part is added only when a byte total is known.
    if (progress.bytesTotal <= 0)
        return text;
    return text + QStringLiteral(" — ") +
           localizedText(QStringLiteral("{1} 中 {0}"), QStringLiteral("{0} of {1}"),
                         formatByteCount(progress.bytesDone), formatByteCount(progress.bytesTotal));
}

} // namespace Core
