#pragma once

#include "core/file_ops.h"
#include "core/operation_progress.h"

#include <cerrno>

namespace Core {

// How many free names a move, copy or new folder tries. Another program may take the
// free name between the search and the rename; the rename then refuses, and a few fresh
// searches settle it.
constexpr int freeNameAttempts = 8;

inline QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Walks a batch item by item, counting each item in the progress, and stops before the
// next item once the progress is cancelled.
template <typename Items, typename T, typename Each>
void forEachItem(const Items &items, OperationProgress *progress, BatchOutcome<T> &outcome,
                 Each each)
{
    if (progress)
        progress->setItemCount(items.size());
    for (const auto &item : items) {
        if (progress && progress->isCancelled()) {
            outcome.cancelled = true;
            return;
        }
        each(item);
        if (progress)
            progress->finishItem();
    }
}

// A copy stopped on request is no failure: nothing of it is left, and the user asked.
template <typename T> void addFailure(BatchOutcome<T> &outcome, ItemFailure failure)
{
    if (failure.error.code == ECANCELED)
        outcome.cancelled = true;
    else
        outcome.failures.append(std::move(failure));
}

} // namespace Core
