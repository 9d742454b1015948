#pragma once

#include "core/failure_text.h"
#include "core/file_ops.h"

#include <QList>

#include <functional>

class QUndoStack;

namespace Core {

// Makes moving to the Trash undoable on a window's undo stack, for any number of
// steps: undo puts the items back, redo trashes them again. Each step works only on
// the items the previous step really moved, and a step that moves nothing ends the
// chain (its entry leaves the stack). Items a step could not move are handed to the
// failure reporter with what the step did (putting back on undo, the Trash on redo) and
// the stack it belongs to (the window beeps and says why).
class FileUndoCoordinator
{
public:
    using FailureReporter =
        std::function<void(FailedAct act, const QList<ItemFailure> &, QUndoStack *stack)>;

    explicit FileUndoCoordinator(FileOps &ops, FailureReporter reportFailures = {})
        : m_ops(ops), m_reportFailures(std::move(reportFailures))
    {
    }

    // Registers a trash that has already happened (the records trashItems returned).
    // Nothing is registered without a stack or without records.
    void registerTrash(const QList<TrashRecord> &records, QUndoStack *stack);

private:
    FileOps &m_ops;
    FailureReporter m_reportFailures;
};

} // namespace Core
