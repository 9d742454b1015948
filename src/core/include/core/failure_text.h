#pragma once

#include "core/file_ops.h"

#include <QList>
#include <QString>

namespace Core {

// What the user asked for when items failed, for saying what failed.
enum class FailedAct
{
    Copy,
    Move,
    Trash,
    Delete,
    Rename,
    PutBack
};

// Why an item failed, in plain words of the interface language, as the end of a sentence
// ("the disk is full"). The usual system errors get words of their own; any other gives
// the system's own text.
QString failureReason(FailedAct act, const Platform::Error &error);

// What the user is told after items failed: one line for the status bar (the item and
// why when one failed, how many when several did), and every item with its reason, one
// per line, shown on demand.
struct FailureReport
{
    QString summary;
    QString details;

    bool isEmpty() const { return summary.isEmpty(); }
};
FailureReport failureReport(FailedAct act, const QList<ItemFailure> &failures);

} // namespace Core
