#include "core/file_undo_coordinator.h"

#include "core/localized_text.h"
#include "core/work.h"

#include <QObject>
#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

#include <cerrno>
#include <deque>

namespace Core {

// Runs the undo steps off the main thread one after the other: each starts once the one
// before has ended and its answer reached the main thread.
class UndoStepQueue : public QObject
{
public:
    struct Step
    {
        QString path; // which disk the step touches
        std::function<void()> work;
        std::function<void()> done;
        // The disk's queue was full: nothing ran. Main thread.
        std::function<void()> refused;
    };

    explicit UndoStepQueue(Work &work) : m_work(work) {}

    void add(Step step)
    {
        m_waiting.push_back(std::move(step));
        if (!m_running)
            startNext();
    }

private:
    void startNext()
    {
        while (!m_waiting.empty()) {
            Step step = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_running = m_work.run(
                WorkShare::disk(step.path), this, std::move(step.work),
                [this, done = std::move(step.done)] {
                    m_running = false;
                    done();
                    startNext();
                },
                [this, refused = step.refused] {
                    m_running = false;
                    refused();
                    startNext();
                });
            if (m_running)
                return;
            step.refused();
        }
    }

    Work &m_work;
    std::deque<Step> m_waiting;
    bool m_running = false;
};

namespace {

QString trashText()
{
    return localizedText(QStringLiteral("ゴミ箱に入れる"), QStringLiteral("Move to Trash"));
}

QString putBackText()
{
    return localizedText(QStringLiteral("復元"), QStringLiteral("Put Back"));
}

class TrashCommand;

// What a trash's steps share: the records the last step moved, handed from one worker to
// the next, and the command while it is on its stack.
struct TrashChain
{
    QList<TrashRecord> records;      // steps' threads, one at a time
    bool ended = false;              // steps' threads, one at a time
    TrashCommand *command = nullptr; // main thread
    QPointer<QUndoStack> stack;
};

// One trash on the stack. Its text names the step the menu offers next: "Move to
// Trash" while it can be undone, "Put Back" once undone (the redo entry). The text
// changes as the step is asked for, so that the menu reads right at once; a step that
// then moves nothing takes the entry off the stack.
class TrashCommand final : public QUndoCommand
{
public:
    TrashCommand(FileOps &ops, const FileUndoCoordinator::FailureReporter &reportFailures,
                 QList<TrashRecord> records, QUndoStack *stack, UndoStepQueue &steps)
        : QUndoCommand(trashText()), m_ops(ops), m_reportFailures(reportFailures),
          m_chain(std::make_shared<TrashChain>()), m_steps(steps),
          m_disk(records.value(0).formerPath)
    {
        m_chain->records = std::move(records);
        m_chain->command = this;
        m_chain->stack = stack;
    }
    ~TrashCommand() override { m_chain->command = nullptr; }

    void undo() override
    {
        setText(putBackText());
        queueStep(FailedAct::PutBack);
    }

    void redo() override
    {
        // The trash itself happened before the command was pushed.
        if (m_firstRedo) {
            m_firstRedo = false;
            return;
        }
        setText(trashText());
        queueStep(FailedAct::Trash);
    }

private:
    void queueStep(FailedAct act)
    {
        auto outcome = std::make_shared<BatchOutcome<TrashRecord>>();
        auto work = [ops = &m_ops, chain = m_chain, act, outcome] {
            if (chain->ended)
                return;
            if (act == FailedAct::PutBack) {
                *outcome = ops->restoreItems(chain->records);
            } else {
                QStringList former;
                for (const TrashRecord &record : chain->records)
                    former.append(record.formerPath);
                *outcome = ops->trashItems(former);
            }
            if (outcome->done.isEmpty())
                chain->ended = true;
            else
                chain->records = outcome->done;
        };
        auto done = [report = m_reportFailures, chain = m_chain, act, outcome] {
            if (outcome->hasFailures() && report)
                report(act, outcome->failures, chain->stack);
            if (chain->ended && chain->command)
                chain->command->leaveStack(act);
        };
        // Nothing ran: the items stay where the step found them, and the chain ends there.
        auto refused = [report = m_reportFailures, chain = m_chain, act] {
            QList<ItemFailure> failures;
            for (const TrashRecord &record : chain->records)
                failures.append(ItemFailure::of(record.formerPath, EAGAIN));
            chain->ended = true;
            if (report)
                report(act, failures, chain->stack);
            if (chain->command)
                chain->command->leaveStack(act);
        };
        m_steps.add({m_disk, std::move(work), std::move(done), std::move(refused)});
    }

    // The step moved nothing: the entry goes. The stack drops an obsolete command as it
    // passes over it; when the entry is the next one either way, it is passed over now.
    // Deletes this command then.
    void leaveStack(FailedAct act)
    {
        setObsolete(true);
        QUndoStack *stack = m_chain->stack;
        if (!stack)
            return;
        const int index = stack->index();
        if (act == FailedAct::PutBack && index < stack->count() && stack->command(index) == this)
            stack->redo();
        else if (act == FailedAct::Trash && index > 0 && stack->command(index - 1) == this)
            stack->undo();
    }

    FileOps &m_ops;
    FileUndoCoordinator::FailureReporter m_reportFailures;
    std::shared_ptr<TrashChain> m_chain;
    UndoStepQueue &m_steps;
    // Where the items were: the disk the steps touch. The records themselves belong to
    // the steps' threads while a step runs.
    QString m_disk;
    bool m_firstRedo = true;
};

} // namespace

FileUndoCoordinator::FileUndoCoordinator(FileOps &ops, FailureReporter reportFailures)
    : FileUndoCoordinator(ops, std::move(reportFailures), Work::shared())
{
}

FileUndoCoordinator::FileUndoCoordinator(FileOps &ops, FailureReporter reportFailures, Work &work)
    : m_ops(ops), m_reportFailures(std::move(reportFailures)),
      m_steps(std::make_unique<UndoStepQueue>(work))
{
}

FileUndoCoordinator::~FileUndoCoordinator() = default;

void FileUndoCoordinator::registerTrash(const QList<TrashRecord> &records, QUndoStack *stack)
{
    if (!stack || records.isEmpty())
        return;
    stack->push(new TrashCommand(m_ops, m_reportFailures, records, stack, *m_steps));
}

} // namespace Core
