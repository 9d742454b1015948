/*
 * Moves items to the trash and puts them back through the injected trash. Each item's outcome is
 * collected, and one change notice is posted after a batch that changed anything.
 */
#include "core/file_ops.h"

#include "core/logging.h"
#include "core/url_path.h"

#include "batch_walk.h"

#include "platform/trash.h"

namespace Core {

BatchOutcome<TrashRecord> FileOps::trashItems(const QStringList &items, OperationProgress *progress)
{
    BatchOutcome<TrashRecord> outcome;
    bool trashed = false;
    forEachItem(items, progress, outcome, [&](const QString &path) {
        const QString item = UrlPath::standardized(path);
        const Platform::TrashOutcome result = m_trash.moveToTrash(item);
        if (!result) {
            qCInfo(lcFiles) << "trash failed:" << result.error().message;
            outcome.failures.append({path, result.error(), {}});
            return;
        }
        // Set even when the trash returns no record, so the change is announced although that item
        // cannot be restored from done.
        trashed = true;
        if (*result)
            outcome.done.append({item, **result});
    });
    if (trashed)
        announceChange();
    return outcome;
}

BatchOutcome<TrashRecord> FileOps::restoreItems(const QList<TrashRecord> &records)
{
    BatchOutcome<TrashRecord> outcome;
    for (const TrashRecord &record : records) {
        // A failure is reported under the path the item is to return to.
        if (const Result<void> back = m_trash.putBack(record.trashedPath, record.formerPath); !back)
            outcome.failures.append({record.formerPath, back.error(), {}});
        else
            outcome.done.append(record);
    }
    if (!outcome.done.isEmpty())
        announceChange();
    return outcome;
}

} // namespace Core
