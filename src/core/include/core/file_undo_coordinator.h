#pragma once

#include "core/file_ops.h"

#include <QList>

class QUndoStack;

namespace Core {

// Makes moving to the Trash undoable on a window's undo stack, for any number of
// steps: undo puts the items back, redo trashes them again. Each step works only on
// the items the previous step really moved, and a step that moves nothing ends the
// chain (its entry leaves the stack).
class FileUndoCoordinator
{
public:
    explicit FileUndoCoordinator(FileOps &ops) : m_ops(ops) {}

    // The coordinator of the process's file operations, for the whole run.
    static FileUndoCoordinator &shared();

    // Registers a trash that has already happened (the records trashItems returned).
    // Nothing is registered without a stack or without records.
    void registerTrash(const QList<TrashRecord> &records, QUndoStack *stack);

private:
    FileOps &m_ops;
};

} // namespace Core
