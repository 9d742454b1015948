/*
 * Carries out moves, relocations, renames and new folders through the injected file system, trash,
 * move-destination store and notification center. Batch moves walk their items with forEachItem
 * and a MoveTrace that gathers the outcome and the pairs of old and new paths. Each move first
 * tries a no-replace rename to a free name. When the rename crosses devices, it falls back to a
 * copy that a PublishGroup names later, and the source is removed only in that copy's named
 * callback. Such Pending items are settled only when the group names them, so group.nameAll must
 * run before an outcome is read. A batch that changed anything ends with announceChange.
 */
#include "core/file_ops.h"

#include "core/logging.h"
#include "core/main_thread.h"
#include "core/move_destination_store.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"

#include "batch_walk.h"
#include "file_tree.h"
#include "publish_group.h"

#include "platform/file_system.h"
#include "platform/trash.h"

#include <cerrno>

namespace Core {

FileOps::FileOps(Services services)
    : m_fileSystem(services.fileSystem), m_trash(services.trash),
      m_destinations(services.destinations), m_center(services.center)
{
}

void FileOps::announceChange(const ItemMoves &moves) const
{
    // A null center means nothing is posted.
    if (!m_center)
        return;
    // Tabs and registered folders follow the moves before the browsers list again.
    if (!moves.isEmpty())
        m_center->post(Names::tessalineItemsMoved, QVariant::fromValue(moves));
    // Posted even when there are no moves, such as after a copy or a new folder.
    m_center->post(Names::tessalineFilesChanged);
}

bool FileOps::canMoveItems(const QStringList &items, const QString &destination) const
{
    // Only folders are checked: a folder may not move into itself or into a folder inside it,
    // while files always pass.
    for (const QString &item : items)
        if (FileTree::isFolder(m_fileSystem, item) &&
            FileTree::isSameOrInside(m_fileSystem, destination, item))
            return false;
    return true;
}

QStringList FileOps::movableItems(const QStringList &items, const QString &destination) const
{
    // Both sides are standardized, so comparing the parent folder with the target is not fooled by
    // spelling.
    const QString target = UrlPath::standardized(destination);
    QStringList movable;
    for (const QString &path : items) {
        const QString item = UrlPath::standardized(path);
        // Leaves out items already in the target folder, items that no longer exist, and folders
        // that would go inside themselves; each kept item keeps the caller's own spelling.
        if (UrlPath::parentFolder(item) != target && FileTree::exists(m_fileSystem, item) &&
            canMoveItems({item}, target))
            movable.append(path);
    }
    return movable;
}

BatchOutcome<QString> FileOps::moveItems(const QStringList &items, const QString &destination,
                                         OperationProgress *progress)
{
    const QString target = UrlPath::standardized(destination);
    BatchOutcome<QString> outcome;
    ItemMoves moves;
    PublishGroup group(m_fileSystem);
    MoveTrace trace{progress, group, outcome, moves};
    // Each item is settled as it goes: renames are recorded at once, and cross-device copies stay
    // Pending.
    forEachItem(items, progress, outcome, [&](const QString &item) {
        const QString from = UrlPath::standardized(item);
        trace.settle(from, moveOne(from, target, trace));
    });
    // Names the copies still pending; their named callbacks remove the sources and fill in the
    // outcome, so outcome is complete only after this.
    group.nameAll();
    // The destination is recorded only when at least one item arrived there.
    if (!outcome.done.isEmpty())
        recordDestination(target);
    // A move that failed part way still changed the disk, so it is announced too.
    if (!outcome.done.isEmpty() || trace.movedInPart)
        announceChange(moves);
    return outcome;
}

void FileOps::MoveTrace::finish(const QString &item, MoveOutcome moved)
{
    // A failure is added as a failure; a path is added to done with its move pair; a nullopt, for
    // an item that needed no move, adds nothing.
    if (auto *failure = std::get_if<ItemFailure>(&moved)) {
        addFailure(outcome, std::move(*failure));
    } else if (const auto *path = std::get_if<std::optional<QString>>(&moved); path && *path) {
        outcome.done.append(**path);
        moves.append({item, UrlPath::standardized(**path)});
    }
}

void FileOps::MoveTrace::settle(const QString &item, MoveOutcome moved)
{
    // A Pending copy is finished later, by its named callback.
    if (std::holds_alternative<Pending>(moved))
        return;
    // Before a finished rename is recorded, the group names the copies queued so far, so their
    // results come ahead of this one.
    if (const auto *path = std::get_if<std::optional<QString>>(&moved); path && *path)
        group.nameAll();
    finish(item, std::move(moved));
}

void FileOps::recordDestination(const QString &destination) const
{
    // A null store means no destination is recorded.
    if (!m_destinations)
        return;
    // The counts are settings of the main thread; a batch run elsewhere hands them over.
    if (isMainThread())
        m_destinations->recordMove(destination);
    else
        postToMainThread(nullptr,
                         [store = m_destinations, destination] { store->recordMove(destination); });
}

FileOps::MoveOutcome FileOps::moveOne(const QString &item, const QString &destination,
                                      MoveTrace &trace)
{
    // An item already in the destination gives nullopt: neither done nor failed.
    if (UrlPath::parentFolder(item) == destination)
        return std::nullopt;
    if (!FileTree::exists(m_fileSystem, item))
        return ItemFailure::of(item, ENOENT);
    // A folder moved into itself is skipped quietly here, while copyItems reports it as a failure.
    if (FileTree::isFolder(m_fileSystem, item) &&
        FileTree::isSameOrInside(m_fileSystem, destination, item))
        return std::nullopt;
    return moveToFreeName(item, destination, lastComponent(item), trace);
}

FileOps::MoveOutcome FileOps::moveToFreeName(const QString &item, const QString &folder,
                                             const QString &name, MoveTrace &trace)
{
    // Seeded with EEXIST, so the loop runs at least once. It then tries a new free name for as
    // long as the last name was taken, up to freeNameAttempts names.
    Result<void> moved = Platform::failFromErrno(QStringLiteral("rename ") + item, EEXIST);
    for (int attempt = 0; attempt < freeNameAttempts && errorCode(moved) == EEXIST; ++attempt) {
        // A fresh name is picked on each attempt, because another entry may take a name between
        // picking it and the rename.
        const QString target = uniquePath(name, folder);
        moved = m_fileSystem.renameNoReplace(item, target);
        if (moved)
            return std::optional(target);
        // EXDEV means the rename cannot cross file systems, so the move becomes a copy followed by
        // a removal.
        if (moved.error().code == EXDEV)
            return moveAcrossDevices(item, folder, name, trace);
    }
    // Reached on any other error, or when every name tried was already taken.
    qCInfo(lcFiles) << "move failed:" << moved.error().message;
    return ItemFailure{item, moved.error(), {}};
}

// Works like moveItems, but each item names its own target folder and name, and no destination is
// recorded.
BatchOutcome<QString> FileOps::relocateItems(const QList<QPair<QString, QString>> &relocations,
                                             OperationProgress *progress)
{
    BatchOutcome<QString> outcome;
    ItemMoves moves;
    PublishGroup group(m_fileSystem);
    MoveTrace trace{progress, group, outcome, moves};
    forEachItem(relocations, progress, outcome, [&](const QPair<QString, QString> &relocation) {
        const QString from = UrlPath::standardized(relocation.first);
        trace.settle(from, relocateOne(from, relocation.second, trace));
    });
    group.nameAll();
    if (!outcome.done.isEmpty() || trace.movedInPart)
        announceChange(moves);
    return outcome;
}

FileOps::MoveOutcome FileOps::relocateOne(const QString &item, const QString &path,
                                          MoveTrace &trace)
{
    // The name is judged as given: standardizing first would turn a name ".." into a
    // move into another folder.
    const QString name = lastComponent(path);
    // A name that is not a valid file name, or that has spaces or line ends at either end, is
    // refused with EINVAL.
    if (!isValidFileName(name) || name != name.trimmed())
        return ItemFailure::of(item, EINVAL);
    const QString target = UrlPath::standardized(path);
    const std::optional<QString> folder = UrlPath::parentFolder(target);
    // A target with no parent folder, such as the root, is refused.
    if (!folder)
        return ItemFailure::of(item, EINVAL);
    // Relocating an item to its own path gives nullopt and does nothing.
    if (target == item)
        return std::nullopt;
    if (!FileTree::exists(m_fileSystem, item))
        return ItemFailure::of(item, ENOENT);
    if (FileTree::isFolder(m_fileSystem, item) &&
        FileTree::isSameOrInside(m_fileSystem, *folder, item))
        return std::nullopt;
    // The given name is used, or a free name derived from it when it is taken.
    return moveToFreeName(item, *folder, name, trace);
}

FileOps::MoveOutcome FileOps::moveAcrossDevices(const QString &item, const QString &folder,
                                                const QString &name, MoveTrace &trace)
{
    // The total grows by the item's tree size, so the progress covers the copy that replaces the
    // rename.
    if (trace.progress)
        trace.progress->addBytesTotal(FileTree::treeSize(m_fileSystem, item));
    // The source goes only after the whole copy has its name, on the disk (the publish
    // group sees to that); a failed copy is removed again and the source stays untouched.
    const auto named = [this, item, &trace](ItemOutcome<QString> copy,
                                            const FileTree::CopiedEntry &copied) {
        if (auto *failure = std::get_if<ItemFailure>(&copy)) {
            // The copy may have its name while that name is not sure to be on the disk.
            qCInfo(lcFiles) << "copy across file systems failed:" << failure->error.message;
            // Set so that the batch is announced even if nothing ends up in done.
            trace.movedInPart = true;
            trace.finish(item, std::move(*failure));
            return;
        }
        const QString path = std::get<QString>(std::move(copy));
        // The copy now has its name, so the source is removed, and that removal decides the item's
        // result.
        trace.finish(item, removeMovedSource(item, path, copied, trace));
    };
    // The name is picked only when the group names the copy, so it is free at that moment.
    const auto target = [this, name, folder] { return uniquePath(name, folder); };
    // A failure before the copy is queued is returned at once; otherwise the item stays Pending
    // until the group names it.
    if (auto failure =
            copyAndPublish(item, folder, target, trace.progress, trace.group, named, {})) {
        qCInfo(lcFiles) << "copy across file systems failed:" << failure->error.message;
        return std::move(*failure);
    }
    return Pending{};
}

FileOps::MoveOutcome FileOps::removeMovedSource(const QString &item, const QString &copy,
                                                const FileTree::CopiedEntry &copied,
                                                MoveTrace &trace)
{
    // Only what was copied and is unchanged since goes: a file saved into the folder
    // during the copy stays, and the move is reported as not complete.
    if (const FileTree::WalkError left = FileTree::removeCopied(m_fileSystem, item, copied)) {
        qCInfo(lcFiles) << "a moved source was kept in part:" << left.error.message;
        trace.movedInPart = true;
        ItemFailure failure{item, left.error, left.path};
        // The copy exists under its new name while the source also remains, at least in part.
        failure.sourceKept = true;
        return failure;
    }
    return std::optional(copy);
}

// Uses the same free-name loop as moveToFreeName, without the cross-device fallback. renamed holds
// the last name tried, which is the new path only on success.
Result<void> FileOps::renameToFreeName(const QString &item, const QString &folder,
                                       const QString &name, QString &renamed)
{
    Result<void> moved = Platform::failFromErrno(QStringLiteral("rename ") + item, EEXIST);
    for (int attempt = 0; attempt < freeNameAttempts && errorCode(moved) == EEXIST; ++attempt) {
        renamed = uniquePath(name, folder);
        moved = m_fileSystem.renameNoReplace(item, renamed);
    }
    return moved;
}

BatchOutcome<QString> FileOps::renameItems(const QList<QPair<QString, QString>> &renames)
{
    BatchOutcome<QString> outcome;
    ItemMoves moves;
    for (const auto &[path, newName] : renames) {
        const QString name = newName.trimmed();
        const QString item = UrlPath::standardized(path);
        // A name kept as it is stays, spaces or line ends around it included: trimmed,
        // it would name another item.
        if (newName == lastComponent(item) || name == lastComponent(item)) {
            outcome.done.append(path);
            continue;
        }
        // An invalid name is skipped, and goes into neither done nor failures.
        if (!isValidFileName(name))
            continue;
        const std::optional<QString> parent = UrlPath::parentFolder(item);
        QString renamed;
        // An item with no parent folder fails with EINVAL.
        const Result<void> moved = parent ? renameToFreeName(item, *parent, name, renamed)
                                          : Platform::failFromErrno(item, EINVAL);
        if (moved) {
            outcome.done.append(renamed);
            moves.append({item, UrlPath::standardized(renamed)});
        } else {
            outcome.failures.append(ItemFailure{path, moved.error(), {}});
        }
    }
    if (!outcome.done.isEmpty())
        announceChange(moves);
    return outcome;
}

// Unlike renameItems, a name that is already taken fails with EEXIST here instead of getting a
// free name.
Result<QString> FileOps::renameItem(const QString &path, const QString &newName)
{
    const QString name = newName.trimmed();
    const QString item = UrlPath::standardized(path);
    // Only an exact, untrimmed match returns here. " a.txt " for "a.txt" goes on, is trimmed, and
    // returns at the target check below.
    if (newName == lastComponent(item))
        return path;
    const std::optional<QString> parent = UrlPath::parentFolder(item);
    if (!isValidFileName(name) || !parent)
        return fail(QStringLiteral("not a valid name"), EINVAL);
    const QString target = UrlPath::standardized(*parent + QLatin1Char('/') + name);
    if (target == item)
        return path;
    // Checked first, so a taken name reports EEXIST; renameNoReplace would also refuse to replace
    // it.
    if (FileTree::exists(m_fileSystem, target))
        return failFromErrno(QStringLiteral("rename"), EEXIST);
    if (Result<void> moved = m_fileSystem.renameNoReplace(item, target); !moved)
        return Platform::Unexpected{moved.error()};
    announceChange({{item, target}});
    return target;
}

Result<QString> FileOps::newFolder(const QString &folder, const QString &name)
{
    // The name is checked as given but made trimmed. A taken name gets a free variant, tried up to
    // freeNameAttempts times.
    if (!isValidFileName(name))
        return fail(QStringLiteral("not a valid name"), EINVAL);
    Result<void> made = failFromErrno(QStringLiteral("new folder"), EEXIST);
    for (int attempt = 0; attempt < freeNameAttempts && errorCode(made) == EEXIST; ++attempt) {
        const QString target = uniquePath(name.trimmed(), UrlPath::standardized(folder));
        made = m_fileSystem.makeDirectory(target, 0777);
        if (made) {
            announceChange();
            return target;
        }
    }
    return Platform::Unexpected{made.error()};
}

} // namespace Core
