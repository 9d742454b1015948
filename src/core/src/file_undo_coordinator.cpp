#include "core/file_undo_coordinator.h"

#include "core/localized_text.h"

#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

namespace Core {
namespace {

QString trashText()
{
    return localizedText(QStringLiteral("ゴミ箱に入れる"), QStringLiteral("Move to Trash"));
}

QString putBackText()
{
    return localizedText(QStringLiteral("復元"), QStringLiteral("Put Back"));
}

// One trash on the stack. Its text names the step the menu offers next: "Move to
// Trash" while it can be undone, "Put Back" once undone (the redo entry).
class TrashCommand final : public QUndoCommand
{
public:
    TrashCommand(FileOps &ops, const FileUndoCoordinator::FailureReporter &reportFailures,
                 QList<TrashRecord> records, QUndoStack *stack)
        : QUndoCommand(trashText()), m_ops(ops), m_reportFailures(reportFailures),
          m_records(std::move(records)), m_stack(stack)
    {
    }

    void undo() override
    {
        const QList<TrashRecord> restored =
            reported(FailedAct::PutBack, m_ops.restoreItems(m_records));
        if (restored.isEmpty()) {
            setObsolete(true);
            return;
        }
        m_records = restored;
        setText(putBackText());
    }

    void redo() override
    {
        // The trash itself happened before the command was pushed.
        if (m_firstRedo) {
            m_firstRedo = false;
            return;
        }
        QStringList former;
        for (const TrashRecord &record : m_records)
            former.append(record.formerPath);
        const QList<TrashRecord> trashed = reported(FailedAct::Trash, m_ops.trashItems(former));
        if (trashed.isEmpty()) {
            setObsolete(true);
            return;
        }
        m_records = trashed;
        setText(trashText());
    }

private:
    QList<TrashRecord> reported(FailedAct act, const BatchOutcome<TrashRecord> &outcome) const
    {
        if (outcome.hasFailures() && m_reportFailures)
            m_reportFailures(act, outcome.failures, m_stack);
        return outcome.done;
    }

    FileOps &m_ops;
    FileUndoCoordinator::FailureReporter m_reportFailures;
    QList<TrashRecord> m_records;
    QPointer<QUndoStack> m_stack;
    bool m_firstRedo = true;
};

} // namespace

void FileUndoCoordinator::registerTrash(const QList<TrashRecord> &records, QUndoStack *stack)
{
    if (!stack || records.isEmpty())
        return;
    stack->push(new TrashCommand(m_ops, m_reportFailures, records, stack));
}

} // namespace Core
