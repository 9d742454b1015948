#pragma once

#include "browser/item_action_host.h"
#include "core/file_item.h"
#include "core/file_operation_queue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;
class QUndoStack;

namespace Browser {

// The file operations on items, each given the items it acts on: the clipboard, new
// folders, duplicates, the Trash, deleting, moving and dropping, and renaming. Each
// runs as one batch of the window's queue (so it outlives a closed tab); a failure beeps
// once the batch is done and the queue says what failed and why, and new items are
// selected. Owned by the item actions.
class ItemFileActions : public QObject
{
    Q_OBJECT
public:
    explicit ItemFileActions(ItemActionHost host, QObject *parent = nullptr);

    // Paths: one per line for the clipboard; shell-quoted for the terminal, or none
    // when a path holds what the line editor would act on.
    static QString pathsText(const QStringList &paths);
    static std::optional<QString> terminalText(const QStringList &paths);
    void copyPaths(const QStringList &paths);
    void insertPaths(const QStringList &paths);

    // The clipboard. copy beeps and writes nothing without items.
    void copy(const QList<QUrl> &urls);
    void paste(const QMimeData *pasteboard, const QString &folder);

    void newFolder(const QString &folder);
    void duplicate(const QStringList &paths);
    // Items the Trash refuses are said in the status bar with the reason; those whose
    // disk has no Trash to use are offered for deleting immediately there.
    void trash(const QStringList &paths);
    // The status bar's offer was taken: the confirmation of Delete Immediately opens on
    // the items it offered.
    void deleteOffered();
    void deletePermanently(const QStringList &paths);
    // Moves those of the items that can go into the folder (and beeps after a failure),
    // once the disk has said which can; nothing when none can.
    void moveInto(const QStringList &paths, const QString &folder);
    // The items a drop carries (already found to go: see Core::planFolderDrop) move into
    // the folder, or are copied when `action` is Qt::CopyAction; the batch skips any that
    // can no longer go, and beeps after a failure.
    void dropInto(const QStringList &paths, const QString &folder, Qt::DropAction action);
    // The rename field's new name for an item, given once the disk has answered. A
    // refusal beeps and says why in the status bar.
    void rename(const Core::FileItem &item, const QString &newName);
    // Why a rename to `newName` failed with the system error `error`, for people.
    static QString renameFailureNotice(const QString &newName, const Platform::Error &error);
    // Several items go to the batch rename; one gets the rename field; none beeps.
    void beginRename(const QList<Core::FileItem> &items);

    // A file operation's own tessalineFilesChanged empties the selection at once, so its
    // results are selected on the next turn, after that reload has started, and brought
    // into sight once listed.
    void selectSoon(const QStringList &paths);

Q_SIGNALS:
    // The window's clipboard should get these contents (the widget owns the clipboard).
    void clipboardWritten(QMimeData *contents);
    // Items cut elsewhere were moved here: the clipboard is emptied if it still holds them.
    void cutItemsMoved(const QList<QUrl> &urls);
    // The rename field should open on the item.
    void inlineRenameRequested(const Core::FileItem &item);

private:
    using PathBatchWork = std::function<Core::BatchOutcome<QString>(Core::OperationProgress &)>;
    using PathBatchThen = std::function<void(const Core::BatchOutcome<QString> &)>;

    // The queue the batches run in: the window's, else one of the browser's own.
    Core::FileOperationQueue &operations();
    void runPathBatch(Core::FileOperationQueue::Kind kind, PathBatchWork work, PathBatchThen then);
    PathBatchThen selectingResults();
    void moveInBatch(const QStringList &paths, const QString &folder, PathBatchThen moved);
    void newFolderMade(const Core::Result<QString> &created, const Core::FileItem &item);
    void renamedTo(const QString &newName, const Core::Result<QString> &renamed);
    void sayTrashFailures(const QList<Core::ItemFailure> &failures);
    // Reads the disk at `path` for an action (see Browser::readDisk); when that disk, or
    // the one a link on the way leads to, has too much work waiting, the action does not
    // happen and the notice says why.
    void actOnDisk(const QString &path, std::function<void()> work, std::function<void()> done);
    // The item the browser shows for the path, or one made from the path alone.
    Core::FileItem shownItem(const QString &path) const;
    QUndoStack *undoStack() const;

    ItemActionHost m_host;
};

} // namespace Browser
