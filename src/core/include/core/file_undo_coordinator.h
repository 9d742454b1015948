#pragma once

#include "core/failure_text.h"
#include "core/file_ops.h"

#include <QList>

#include <functional>
#include <memory>

class QUndoStack;

namespace Core {

class Work;
class UndoStepQueue;

// Makes moving to the Trash undoable on a window's undo stack, for any number of
// steps: undo puts the items back, redo trashes them again. Each step works only on
// the items the previous step really moved, and a step that moves nothing ends the
// chain (its entry leaves the stack). Items a step could not move are handed to the
// failure reporter with what the step did (putting back on undo, the Trash on redo) and
// the stack it belongs to (the window beeps and says why).
// The steps touch the disk, which may take long (a deleted file's blocks discarded, a
// mount that stopped answering), so they run off the main thread through `work`, one at
// a time in the order they were asked for: a step may need what the one before put
// back. The stack's entry changes once its step is done.
class FileUndoCoordinator
{
public:
    using FailureReporter =
        std::function<void(FailedAct act, const QList<ItemFailure> &, QUndoStack *stack)>;

    explicit FileUndoCoordinator(FileOps &ops, FailureReporter reportFailures = {});
    FileUndoCoordinator(FileOps &ops, FailureReporter reportFailures, Work &work);
    ~FileUndoCoordinator();
    FileUndoCoordinator(const FileUndoCoordinator &) = delete;
    FileUndoCoordinator &operator=(const FileUndoCoordinator &) = delete;

    // Registers a trash that has already happened (the records trashItems returned).
    // Nothing is registered without a stack or without records.
    void registerTrash(const QList<TrashRecord> &records, QUndoStack *stack);

private:
    FileOps &m_ops;
    FailureReporter m_reportFailures;
    std::unique_ptr<UndoStepQueue> m_steps;
};

} // namespace Core
