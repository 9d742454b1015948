#pragma once

#include "core/file_naming.h"
#include "core/item_moves.h"
#include "core/result.h"
#include "platform/result.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace Platform {
struct EntryStatus;
class FileSystem;
class Trash;
} // namespace Platform

namespace Core {

class MoveDestinationStore;
class NotificationCenter;
class PublishGroup;
namespace FileTree {
struct CopiedEntry;
}
class OperationProgress;

// An item moved to the Trash: where it was, and where it is inside the Trash.
struct TrashRecord
{
    QString formerPath;
    QString trashedPath;

    bool operator==(const TrashRecord &) const = default;
};

// An item an operation could not carry out, and why.
struct ItemFailure
{
    QString path; // the item as asked for
    // The system's text and errno; EBUSY or ENOTEMPTY when a move left what changed
    // meanwhile.
    Platform::Error error;
    QString entry; // the entry inside the item where it failed (the item itself if empty)
    // A move across disks whose copy was made whole but whose source, or part of it,
    // could not be removed: the item is now in both places.
    bool sourceKept = false;

    // A failure known by its errno alone, with the system's text for it.
    static ItemFailure of(QString path, int code, QString entry = {})
    {
        return {std::move(path), {Platform::systemErrorText(code), code}, std::move(entry)};
    }

    // A folder copied into itself, or into a folder inside it: the system has no errno of
    // its own for that, and "Invalid argument" would tell the user nothing.
    static ItemFailure intoItself(QString path)
    {
        return {std::move(path), {intoItselfMessage(), EINVAL}, {}};
    }
    static QString intoItselfMessage() { return QStringLiteral("copy a folder into itself"); }

    bool operator==(const ItemFailure &) const = default;
};

// What a batch did: the results of the items that succeeded, and the items that failed.
template <typename T> struct BatchOutcome
{
    QList<T> done;
    QList<ItemFailure> failures;
    bool cancelled = false; // stopped on request before every item was tried

    bool hasFailures() const { return !failures.isEmpty(); }
};

// The operations that change the file system for the user: free names, moving,
// renaming, new folders, duplicating, copying, the Trash and deleting. Each works item
// by item and never stops early: an item that fails is reported in the outcome and the
// batch goes on. Nothing here sounds or shows anything; the caller decides. An
// operation that changed the disk posts tessalineFilesChanged once after the batch;
// moves and renames first post tessalineItemsMoved with where each item went.
//
// Nothing is ever overwritten: renames refuse taken names at the moment they happen,
// moves across file systems copy fully before removing the source (and then only what
// was copied unchanged), copies create every entry exclusively and never follow links
// or read FIFOs and devices, and a folder never goes into itself or below itself
// (decided from the file system). A copy, and the copy a move across file systems makes,
// is written under a hidden name beside its place and named only once it is whole and on
// the disk, so one cut short never looks finished.
//
// The batches that can take long (moves, copies, the Trash, deleting) may run on any
// thread, one instance serving several at once. Given a progress, they count their
// items and copied bytes there and stop when it is cancelled: a copy in flight is
// removed again and its source stays, anything else finishes its current item.
class FileOps
{
public:
    struct Services
    {
        Platform::FileSystem &fileSystem;
        Platform::Trash &trash;
        MoveDestinationStore *destinations = nullptr; // default: moves are not counted
        // Where a change on disk is announced (tessalineFilesChanged, tessalineItemsMoved);
        // none: it is not announced, for work no browser shows.
        NotificationCenter *center = nullptr;
    };

    explicit FileOps(Services services);

    // A path in `folder` where nothing exists yet: the name itself, else the base, a
    // space and 2, 3, ... before the extension ("report 2.pdf"). Any thread.
    QString uniquePath(const QString &name, const QString &folder) const;
    // A free copy name: the pattern (default: the lookup of "{0}のコピー{1}" / "{0} copy{1}")
    // filled with the base and then with " 2", " 3", ..., plus the extension; the base is
    // cut short where the copy name would pass the length limit.
    QString duplicatePath(const QString &name, const QString &folder,
                          const QString &pattern = {}) const;
    // Refuses empty names, "." and "..", and names with "/", ":" or NUL (after trimming).
    static bool isValidFileName(const QString &name);

    // `done` holds the new paths of the moved items. Items already in the destination,
    // and folders asked to go into themselves, are skipped: neither done nor failed.
    BatchOutcome<QString> moveItems(const QStringList &items, const QString &destination,
                                    OperationProgress *progress = nullptr);
    // Moves each item to the path paired with it: another folder, another name, or both.
    // A taken path gets the free form of its name in that folder (uniquePath); a path
    // whose name is not valid fails with EINVAL, and an item already there, or a folder
    // asked into itself, is skipped. `done` holds the new paths.
    BatchOutcome<QString> relocateItems(const QList<QPair<QString, QString>> &relocations,
                                        OperationProgress *progress = nullptr);
    // `done` holds the new paths; invalid names are skipped.
    BatchOutcome<QString> renameItems(const QList<QPair<QString, QString>> &renames);
    Result<QString> renameItem(const QString &item, const QString &newName);
    Result<QString> newFolder(const QString &folder, const QString &name);
    BatchOutcome<QString> duplicateItems(const QStringList &items,
                                         OperationProgress *progress = nullptr);
    // Copies items into the folder under free names (what a paste does).
    BatchOutcome<QString> copyItems(const QStringList &items, const QString &folder,
                                    OperationProgress *progress = nullptr);
    // `done` holds the records of trashed items whose place in the Trash is known.
    BatchOutcome<TrashRecord> trashItems(const QStringList &items,
                                         OperationProgress *progress = nullptr);
    BatchOutcome<TrashRecord> restoreItems(const QList<TrashRecord> &records);
    // `done` holds the removed paths.
    BatchOutcome<QString> deleteItemsPermanently(const QStringList &items,
                                                 OperationProgress *progress = nullptr);
    // False when a folder among the items is the destination or contains it.
    bool canMoveItems(const QStringList &items, const QString &destination) const;
    // The items a move into `destination` would move now: those that exist, are not
    // there already and are not folders asked into themselves. Decides whether a drop
    // is taken before its move runs.
    QStringList movableItems(const QStringList &items, const QString &destination) const;

private:
    enum class NameRule
    {
        FreeName,
        CopyName
    };

    // One item's result, or why it failed.
    template <typename T> using ItemOutcome = std::variant<T, ItemFailure>;
    // A move whose copy across file systems waits for its name; its outcome comes then.
    struct Pending
    {
    };
    // A move's new path, nothing for an item skipped, why it failed, or Pending.
    using MoveOutcome = std::variant<std::optional<QString>, ItemFailure, Pending>;

    // A batch of moves: its outcome in the order of its items, and the copies across file
    // systems waiting for their names.
    struct MoveTrace
    {
        OperationProgress *progress;
        PublishGroup &group;
        BatchOutcome<QString> &outcome;
        ItemMoves &moves;
        bool movedInPart = false; // a move left part of its source behind

        void finish(const QString &item, MoveOutcome moved);
        // An outcome known at once; the moves waiting for their names come before it.
        void settle(const QString &item, MoveOutcome moved);
    };
    // Hears how a copy came out once it is named, with what was copied.
    using CopyNamed =
        std::function<void(ItemOutcome<QString> copy, const FileTree::CopiedEntry &copied)>;

    MoveOutcome moveOne(const QString &item, const QString &destination, MoveTrace &trace);
    MoveOutcome moveToFreeName(const QString &item, const QString &folder, const QString &name,
                               MoveTrace &trace);
    MoveOutcome relocateOne(const QString &item, const QString &path, MoveTrace &trace);
    MoveOutcome moveAcrossDevices(const QString &item, const QString &folder, const QString &name,
                                  MoveTrace &trace);
    // The source of a move whose copy was named goes, as far as it is unchanged.
    MoveOutcome removeMovedSource(const QString &item, const QString &copy,
                                  const FileTree::CopiedEntry &copied, MoveTrace &trace);
    // Copies each item with `copyOne`, the copies named in groups; `done` in item order.
    BatchOutcome<QString> copyEach(
        const QStringList &items, OperationProgress *progress,
        const std::function<std::optional<ItemFailure>(const QString &item, PublishGroup &group,
                                                       const CopyNamed &named)> &copyOne);
    // With `sourceStatus`, the source's status just read (see FileTree::CopyPlaces).
    std::optional<ItemFailure> copyToFreeName(const QString &source, const QString &folder,
                                              NameRule rule, OperationProgress *progress,
                                              PublishGroup &group, const CopyNamed &named,
                                              const Platform::EntryStatus *sourceStatus = nullptr);
    // What a copy may take as known: the path to try first for its name (see
    // PartialItem::publish) and the source's status just read.
    struct CopyHints
    {
        QString firstChoice;
        const Platform::EntryStatus *sourceStatus = nullptr;
    };
    // Copies `source` into `folder` under a hidden name; the whole copy waits in `group`
    // for the name `target` gives, and `named` hears how that came out. A copy that
    // failed is answered at once, and `named` is not called.
    std::optional<ItemFailure> copyAndPublish(const QString &source, const QString &folder,
                                              std::function<QString()> target,
                                              OperationProgress *progress, PublishGroup &group,
                                              const CopyNamed &named, const CopyHints &hints);
    void recordDestination(const QString &destination) const;
    Result<void> renameToFreeName(const QString &item, const QString &folder, const QString &name,
                                  QString &renamed);
    // Posts tessalineFilesChanged, after tessalineItemsMoved when items moved.
    void announceChange(const ItemMoves &moves = {}) const;

    Platform::FileSystem &m_fileSystem;
    Platform::Trash &m_trash;
    MoveDestinationStore *m_destinations;
    NotificationCenter *m_center;
};

} // namespace Core
