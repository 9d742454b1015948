#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace Platform {
class FileSystem;
class Trash;
} // namespace Platform

namespace Core {

class MoveDestinationStore;

// An item moved to the Trash: where it was, and where it is inside the Trash.
struct TrashRecord
{
    QString formerPath;
    QString trashedPath;

    bool operator==(const TrashRecord &) const = default;
};

// The operations that change the file system for the user: free names, moving,
// renaming, new folders, duplicating, pasting, the Trash and deleting. Each works item
// by item and never stops early: an item that fails sounds the error beep once and
// the batch goes on; results hold only what succeeded. An operation that changed the
// disk posts tessalineFilesChanged once after the batch.
//
// Nothing is ever overwritten: renames refuse taken names at the moment they happen,
// moves across file systems copy fully before removing the source, copies create
// every entry exclusively and never follow links or read FIFOs and devices, and a
// folder never goes into itself or below itself (decided from the file system).
class FileOps
{
public:
    struct Services
    {
        Platform::FileSystem *fileSystem = nullptr;   // default: Platform::fileSystem()
        Platform::Trash *trash = nullptr;             // default: Platform::trash()
        MoveDestinationStore *destinations = nullptr; // default: moves are not counted
    };

    FileOps();
    explicit FileOps(Services services);

    // A path in `folder` where nothing exists yet: the name itself, else the base, a
    // space and 2, 3, ... before the extension ("report 2.pdf"). Any thread.
    static QString uniquePath(const QString &name, const QString &folder);
    // A free copy name: the pattern (default: the lookup of "{0}のコピー{1}" / "{0} copy{1}")
    // filled with the base and then with " 2", " 3", ..., plus the extension.
    static QString duplicatePath(const QString &name, const QString &folder,
                                 const QString &pattern = {});
    // Refuses empty names, "." and "..", and names with "/", ":" or NUL (after trimming).
    static bool isValidFileName(const QString &name);

    bool moveItems(const QStringList &items, const QString &destination);
    QStringList renameItems(const QList<QPair<QString, QString>> &renames);
    std::optional<QString> renameItem(const QString &item, const QString &newName);
    std::optional<QString> newFolder(const QString &folder, const QString &name);
    QStringList duplicateItems(const QStringList &items);
    // Copies the file URLs on the pasteboard into the folder; anything else on it
    // (or a list that is not all file URLs) pastes nothing.
    QStringList pasteItems(const QString &folder, const QMimeData *pasteboard);
    QList<TrashRecord> trashItems(const QStringList &items);
    QList<TrashRecord> restoreItems(const QList<TrashRecord> &records);
    int deleteItemsPermanently(const QStringList &items);
    // False when a folder among the items is the destination or contains it.
    static bool canMoveItems(const QStringList &items, const QString &destination);

private:
    enum class Outcome
    {
        Done,
        Skipped,
        Failed
    };
    enum class NameRule
    {
        FreeName,
        CopyName
    };

    Outcome moveOne(const QString &item, const QString &destination);
    Outcome moveAcrossDevices(const QString &item, const QString &target);
    std::optional<QString> copyToFreeName(const QString &source, const QString &folder,
                                          NameRule rule);
    std::optional<QString> renameToFreeName(const QString &item, const QString &folder,
                                            const QString &name);
    void announceChange() const;

    Platform::FileSystem &m_fileSystem;
    Platform::Trash &m_trash;
    MoveDestinationStore *m_destinations;
};

} // namespace Core
