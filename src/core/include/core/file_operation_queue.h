#pragma once

#include "core/failure_text.h"
#include "core/file_ops.h"
#include "core/operation_progress.h"
#include "core/work.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace Core {

// The file operations of one window: batches that may take long (copies, moves, the
// Trash, deleting) run off the main thread, one at a time and in the order asked, so
// the window keeps answering. What a batch does afterwards (the beep, the selection,
// the undo step) runs on the main thread once its work is done. A batch that has run
// for half a second shows its progress; the user may cancel it.
class FileOperationQueue : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    // Runs `work` on a thread of `share`, then `done` on the main thread unless `context`
    // died. False when the share refuses more work: nothing runs. Refused later (Work::run:
    // a link into a device whose queue is full), `refused` runs instead of `done`.
    using Runner =
        std::function<bool(const WorkShare &share, QObject *context, std::function<void()> work,
                           std::function<void()> done, std::function<void()> refused)>;

    enum class Kind
    {
        Copy,
        Move,
        Trash,
        Delete
    };

    struct Batch
    {
        Kind kind = Kind::Copy;
        // Off the main thread: counts itself in the progress and stops when cancelled.
        std::function<void(OperationProgress &progress)> work;
        // On the main thread, after the work.
        std::function<void()> done;
        // Where the batch writes (the folder items go into, or the first item): the
        // threads of its device run the batch, so that a copy stuck on a disk that stopped
        // answering holds none another disk needs. Empty: the processor's threads.
        QString touches;
    };

    // How long a batch runs before its progress shows.
    static constexpr std::chrono::milliseconds progressDelay{500};

    FileOperationQueue(Runner runner, std::function<Clock::time_point()> clock,
                       QObject *parent = nullptr);
    // A batch still running is cancelled and not waited for: it holds what it uses
    // itself, and its results reach nobody.
    ~FileOperationQueue() override;

    // Runs the batches on `work`, which the end of the process never waits for.
    static Runner workRunner(Work &work = Work::shared());

    void enqueue(Batch batch);

    bool isBusy() const { return m_running != nullptr; }
    qsizetype waitingCount() const { return qsizetype(m_waiting.size()); }
    std::optional<Kind> runningKind() const;
    OperationProgress::Snapshot progress() const;
    // Whether the running batch has run long enough, at `now`, to show its progress.
    bool showsProgress(Clock::time_point now) const;
    // The moment the running batch's progress starts to show; none when idle.
    std::optional<Clock::time_point> progressDueAt() const;

    // The running batch stops: a copy in flight is removed, other items finish.
    void cancel();

    // What the last batch (or an undo step of the window) could not do and why; it is
    // kept until the user dismisses it or asks for another batch.
    void reportFailures(FailedAct act, const QList<ItemFailure> &failures);
    const FailureReport &failures() const { return m_failures; }
    void dismissFailures();
    static FailedAct failedAct(Kind kind);

    // The line that tells what the running batch has done so far.
    static QString progressText(Kind kind, const OperationProgress::Snapshot &progress);
    // How much of it is done, 0 to 1: by the bytes where it copies contents, else by
    // its items.
    static double progressFraction(const OperationProgress::Snapshot &progress);

Q_SIGNALS:
    // A batch started, ended or was asked to stop.
    void changed();

private:
    struct Running
    {
        Batch batch;
        std::shared_ptr<OperationProgress> progress;
        Clock::time_point startedAt;
    };

    void startNext();
    void refuse();
    void finish();

    Runner m_runner;
    std::function<Clock::time_point()> m_clock;
    std::unique_ptr<Running> m_running;
    std::deque<Batch> m_waiting;
    FailureReport m_failures;
};

// Whether the queue tells a batch's failures, or its caller says them elsewhere.
enum class FailuresSaid
{
    ByQueue,
    ByCaller
};

// Queues a batch whose work gives an outcome, and hands that outcome to `done` on the
// main thread; the queue tells its failures unless the caller says them.
template <typename T>
void enqueueBatch(FileOperationQueue &queue, FileOperationQueue::Kind kind,
                  std::function<BatchOutcome<T>(OperationProgress &)> work,
                  std::function<void(const BatchOutcome<T> &)> done,
                  FailuresSaid said = FailuresSaid::ByQueue, QString touches = {})
{
    auto outcome = std::make_shared<BatchOutcome<T>>();
    queue.enqueue({kind,
                   [work = std::move(work), outcome](OperationProgress &progress) {
                       *outcome = work(progress);
                   },
                   [done = std::move(done), outcome, queue = QPointer(&queue), kind, said] {
                       if (queue && said == FailuresSaid::ByQueue)
                           queue->reportFailures(FileOperationQueue::failedAct(kind),
                                                 outcome->failures);
                       if (done)
                           done(*outcome);
                   },
                   std::move(touches)});
}

} // namespace Core
