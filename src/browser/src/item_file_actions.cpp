/*
 * File operations behind the item actions: clipboard text and file copies, paste, new folder,
 * duplicate, trash, permanent delete, move, drop and rename. Batch work goes through the window's
 * FileOperationQueue via runPathBatch, which beeps on any failure and then runs an optional
 * follow-up. Single steps go through actOnDisk, which hands the work to readDisk and shows a "disk
 * busy" notice with a beep when the work is refused. Results are selected one event-loop turn
 * later through selectSoon. Callbacks that may outlive this object hold QPointer or shared state
 * created before the work starts.
 */
#include "browser/item_file_actions.h"

#include "browser/browser_location.h"
#include "browser/browser_services.h"
#include "browser/browser_sheets.h"
#include "browser/file_clipboard.h"
#include "browser/selection_model.h"
#include "core/failure_text.h"
#include "core/file_ops.h"
#include "core/file_undo_coordinator.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/path_list_store.h"
#include "core/terminal_text.h"
#include "core/url_path.h"

#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

#include <cerrno>

namespace Browser {

ItemFileActions::ItemFileActions(ItemActionHost host, QObject *parent)
    : QObject(parent), m_host(std::move(host))
{
}

// An empty list selects nothing. The zero-delay timer waits for the next event-loop turn, and
// because it is tied to this, it never fires after this object is destroyed.
void ItemFileActions::selectSoon(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QTimer::singleShot(
        0, this, [selection = m_host.selection, paths] { selection->selectAndReveal(paths); });
}

QString ItemFileActions::pathsText(const QStringList &paths)
{
    // One path per line with no trailing newline: {"/a", "/b"} gives "/a\n/b".
    return paths.join(QLatin1Char('\n'));
}

std::optional<QString> ItemFileActions::terminalText(const QStringList &paths)
{
    // A single path that cannot be typed makes the whole result empty, so no partial list is ever
    // sent. Otherwise a trailing space separates the paths from whatever is typed next.
    for (const QString &path : paths)
        if (!Core::TerminalText::isTypeable(path))
            return std::nullopt;
    return Core::TerminalText::shellQuotedPaths(paths) + QLatin1Char(' ');
}

void ItemFileActions::copyPaths(const QStringList &paths)
{
    // The widget owns the clipboard; the text travels as plain text.
    auto data = std::make_unique<QMimeData>();
    data->setText(pathsText(paths));
    Q_EMIT clipboardWritten(data.release());
}

void ItemFileActions::insertPaths(const QStringList &paths)
{
    const auto text = terminalText(paths);
    // Any path that cannot be typed gives a beep, and nothing reaches the terminal.
    if (!text)
        return m_host.beep();
    // The text is posted to this browser's window only, so the terminal there receives it.
    m_host.services->center->postIn(m_host.window(), Core::Names::tessalineSendTextToTerminal,
                                    *text);
}

void ItemFileActions::copy(const QList<QUrl> &urls)
{
    // An empty list beeps here; perform checks for an empty list first, so the Copy menu entry
    // stays silent.
    if (urls.isEmpty())
        return m_host.beep();
    Q_EMIT clipboardWritten(FileClipboard::contents(urls).release());
}

void ItemFileActions::paste(const QMimeData *pasteboard, const QString &folder)
{
    const QList<QUrl> urls = FileClipboard::fileUrls(pasteboard);
    // A clipboard without file URLs is ignored, without a beep.
    if (urls.isEmpty())
        return;
    if (FileClipboard::isCut(pasteboard)) {
        // Items cut in another file manager move here; once all of them did, the cut
        // is used up.
        moveInBatch(FileClipboard::localPaths(urls), folder,
                    [self = QPointer(this), urls](const Core::BatchOutcome<QString> &outcome) {
                        if (!self)
                            return;
                        // The cut is used up only when something moved, nothing failed and nothing
                        // was cancelled. After a partial move the cut can still be pasted again.
                        self->selectSoon(outcome.done);
                        if (!outcome.done.isEmpty() && !outcome.hasFailures() && !outcome.cancelled)
                            Q_EMIT self->cutItemsMoved(urls);
                    });
        return;
    }
    // A plain copy pastes the local paths of the URLs and selects whatever was copied.
    runPathBatch(
        Core::FileOperationQueue::Kind::Copy,
        [ops = m_host.services->fileOps, sources = FileClipboard::localPaths(urls),
         folder](Core::OperationProgress &progress) {
            return ops->copyItems(sources, folder, &progress);
        },
        selectingResults());
}

Core::FileOperationQueue &ItemFileActions::operations()
{
    // Every batch needs the context's operation queue; the assert catches a host without one.
    Q_ASSERT(m_host.context->operations);
    return *m_host.context->operations;
}

void ItemFileActions::runPathBatch(Core::FileOperationQueue::Kind kind, PathBatchWork work,
                                   PathBatchThen then)
{
    // The beep is captured by value, so the failure sound plays even if this object is gone. A
    // batch with an empty then callback only beeps.
    Core::enqueueBatch<QString>(operations(), kind, std::move(work),
                                [beep = m_host.services->beep, then = std::move(then)](
                                    const Core::BatchOutcome<QString> &outcome) {
                                    if (outcome.hasFailures() && beep)
                                        beep();
                                    if (then)
                                        then(outcome);
                                });
}

ItemFileActions::PathBatchThen ItemFileActions::selectingResults()
{
    // The QPointer means a copy that finishes after this object is destroyed selects nothing.
    return [self = QPointer(this)](const Core::BatchOutcome<QString> &outcome) {
        if (self)
            self->selectSoon(outcome.done);
    };
}

void ItemFileActions::newFolder(const QString &folder)
{
    const QString name = Core::localizedText(QStringLiteral("名称未設定フォルダ"),
                                             QStringLiteral("untitled folder"));
    // The work fills this struct and the completion reads it; they share it through a shared_ptr.
    // item is set only when the folder was created.
    struct Made
    {
        std::optional<Core::Result<QString>> path;
        Core::FileItem item;
    };
    auto made = std::make_shared<Made>();
    actOnDisk(
        folder,
        [ops = m_host.services->fileOps,
         services =
             Core::FileItem::Services{*m_host.services->fileSystem, *m_host.services->attributes},
         folder, name, made] {
            made->path.emplace(ops->newFolder(folder, name));
            if (*made->path)
                made->item = Core::FileItem::fromPath(services, **made->path);
        },
        [this, made] { newFolderMade(*made->path, made->item); });
}

void ItemFileActions::newFolderMade(const Core::Result<QString> &created,
                                    const Core::FileItem &item)
{
    // On failure the location bar states the reason and the error sound plays; without a location
    // only the beep remains.
    if (!created) {
        if (m_host.location)
            m_host.location->showNotice(
                Core::localizedText(QStringLiteral("新規フォルダを作成できませんでした: {0}。"),
                                    QStringLiteral("Could not make a new folder: {0}."),
                                    Core::failureReason(Core::FailedAct::Copy, created.error())));
        return m_host.beep();
    }
    // The new folder is selected before the inline rename is requested, so the rename field opens
    // on the item just made.
    QTimer::singleShot(0, this, [this, path = *created, item] {
        m_host.selection->selectPaths({path});
        Q_EMIT inlineRenameRequested(item);
    });
}

void ItemFileActions::duplicate(const QStringList &paths)
{
    if (paths.isEmpty())
        return m_host.beep();
    runPathBatch(
        Core::FileOperationQueue::Kind::Copy,
        [ops = m_host.services->fileOps, paths](Core::OperationProgress &progress) {
            return ops->duplicateItems(paths, &progress);
        },
        selectingResults());
}

void ItemFileActions::trash(const QStringList &paths)
{
    // An empty list beeps. Otherwise the selection is cleared at once, before the batch finishes.
    if (paths.isEmpty())
        return m_host.beep();
    // The undo step belongs to the window, which may outlive this browser.
    Core::enqueueBatch<Core::TrashRecord>(
        operations(), Core::FileOperationQueue::Kind::Trash,
        [ops = m_host.services->fileOps, paths](Core::OperationProgress &progress) {
            return ops->trashItems(paths, &progress);
        },
        [self = QPointer(this), undo = m_host.services->undoCoordinator,
         stack = QPointer(undoStack()),
         beep = m_host.services->beep](const Core::BatchOutcome<Core::TrashRecord> &outcome) {
            if (outcome.hasFailures() && beep)
                beep();
            // The notice needs this object, but the beep and the undo registration do not, so only
            // the notice is skipped when it is gone.
            if (self && outcome.hasFailures())
                self->sayTrashFailures(outcome.failures);
            // Only the items that did reach the Trash are registered for undo. stack may be null
            // when the window has no undo stack.
            if (undo)
                undo->registerTrash(outcome.done, stack);
        },
        Core::FailuresSaid::ByCaller);
    m_host.selection->set({});
}

// The error sound may be silent, and a refused Trash leaves the user with the item: say
// why, and where the disk has no Trash, offer what other file managers offer.
void ItemFileActions::sayTrashFailures(const QList<Core::ItemFailure> &failures)
{
    if (!m_host.location)
        return;
    QList<Core::FileItem> offer;
    for (const Core::ItemFailure &failure : failures)
        if (failure.error.code == ENOTSUP)
            offer.append(shownItem(failure.path));
    const Core::FailureReport report = Core::failureReport(Core::FailedAct::Trash, failures);
    m_host.location->showNotice(report.summary, offer, report.details);
}

void ItemFileActions::actOnDisk(const QString &path, std::function<void()> work,
                                std::function<void()> done)
{
    // Refused at once or once a link on the way was read, the action is told alike.
    const auto refused = [this, path] {
        if (m_host.location)
            m_host.location->showNotice(diskBusyText(path));
        m_host.beep();
    };
    // readDisk may refuse at once by returning false, or refuse later by calling refused itself.
    // Both cases give the same notice and beep.
    if (!readDisk(*m_host.services, path, this, std::move(work), std::move(done), refused))
        refused();
}

Core::FileItem ItemFileActions::shownItem(const QString &path) const
{
    // An item already on screen is returned as shown. Otherwise a bare item is built from the last
    // path segment, marked as having no known status.
    if (m_host.displayed)
        for (const Core::FileItem &item : m_host.displayed())
            if (item.path() == path)
                return item;
    Core::FileItem::Fields fields;
    fields.path = path;
    fields.fileName = path.section(QLatin1Char('/'), -1);
    fields.name = fields.fileName;
    fields.statusKnown = false;
    return Core::FileItem(fields);
}

void ItemFileActions::deleteOffered()
{
    // The items in the offer made after a failed trash go to the delete confirmation sheet.
    if (m_host.location && !m_host.location->deleteOffer().isEmpty())
        m_host.sheets->askToDelete(m_host.location->deleteOffer());
}

void ItemFileActions::deletePermanently(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // An offer to delete what could not go to the Trash is taken, or moot, once the
    // user deleted.
    if (m_host.location && !m_host.location->deleteOffer().isEmpty())
        m_host.location->showNotice({});
    runPathBatch(Core::FileOperationQueue::Kind::Delete,
                 [ops = m_host.services->fileOps, paths](Core::OperationProgress &progress) {
                     return ops->deleteItemsPermanently(paths, &progress);
                 },
                 {});
    m_host.selection->set({});
}

void ItemFileActions::moveInto(const QStringList &paths, const QString &folder)
{
    moveInBatch(paths, folder, {});
}

void ItemFileActions::dropInto(const QStringList &paths, const QString &folder,
                               Qt::DropAction action)
{
    // Only move and copy are handled; any other drop action would be treated as a move.
    Q_ASSERT(action == Qt::MoveAction || action == Qt::CopyAction);
    if (paths.isEmpty())
        return;
    const bool copies = action == Qt::CopyAction;
    runPathBatch(
        copies ? Core::FileOperationQueue::Kind::Copy : Core::FileOperationQueue::Kind::Move,
        [ops = m_host.services->fileOps, paths, folder, copies](Core::OperationProgress &progress) {
            return copies ? ops->copyItems(paths, folder, &progress)
                          : ops->moveItems(paths, folder, &progress);
        },
        {});
}

void ItemFileActions::moveInBatch(const QStringList &paths, const QString &folder,
                                  PathBatchThen moved)
{
    if (paths.isEmpty())
        return;
    // Which items can go is asked of the disk, which may be slow to answer; the batch
    // starts once it has.
    auto movable = std::make_shared<QStringList>();
    actOnDisk(
        folder,
        [ops = m_host.services->fileOps, paths, folder, movable] {
            *movable = ops->movableItems(paths, folder);
        },
        [this, folder, movable, moved = std::move(moved)]() mutable {
            // When none of the items can go there, for example when all are already in the folder,
            // no batch starts and there is no beep.
            if (movable->isEmpty())
                return;
            runPathBatch(
                Core::FileOperationQueue::Kind::Move,
                [ops = m_host.services->fileOps, movable = *movable,
                 folder](Core::OperationProgress &progress) {
                    return ops->moveItems(movable, folder, &progress);
                },
                std::move(moved));
        });
}

void ItemFileActions::rename(const Core::FileItem &item, const QString &newName)
{
    // The completion reads the result the work stored; both share it through a shared_ptr.
    auto renamed = std::make_shared<std::optional<Core::Result<QString>>>();
    actOnDisk(
        item.path(),
        [ops = m_host.services->fileOps, path = item.path(), newName, renamed] {
            renamed->emplace(ops->renameItem(path, newName));
        },
        [this, newName, renamed] { renamedTo(newName, **renamed); });
}

void ItemFileActions::renamedTo(const QString &newName, const Core::Result<QString> &renamed)
{
    if (!renamed) {
        // The error sound is silent on a desktop without a sound theme: say it as well.
        if (m_host.location)
            m_host.location->showNotice(renameFailureNotice(newName, renamed.error()));
        return m_host.beep();
    }
    // A refusal said before is no longer true.
    if (m_host.location)
        m_host.location->showNotice({});
    // The new path is selected after the next event-loop turn.
    selectSoon({*renamed});
}

void ItemFileActions::beginRename(const QList<Core::FileItem> &items)
{
    // Two or more items open the batch rename sheet, none gives a beep, and exactly one starts an
    // inline rename.
    if (items.size() >= 2)
        return m_host.sheets->setBatchRenameItems(items);
    if (items.isEmpty())
        return m_host.beep();
    Q_EMIT inlineRenameRequested(items.first());
}

QString ItemFileActions::renameFailureNotice(const QString &newName, const Platform::Error &error)
{
    // The name is trimmed to match what inline rename submits. For "a:b" refused with EINVAL, the
    // notice reads: Could not rename to “a:b”: a name cannot contain “/” or “:”.
    const QString name = newName.trimmed();
    if (error.code == EEXIST)
        return Core::localizedText(QStringLiteral("「{0}」という名前はすでに使われています。"),
                                   QStringLiteral("The name “{0}” is already taken."), name);
    // A name refused before it reached the disk: a slash or a colon is the one refusal
    // that is not plain from the name itself (a date such as 2024/05/01, say).
    if (error.code == EINVAL && (name.contains(u'/') || name.contains(u':')))
        return Core::localizedText(
            QStringLiteral("「{0}」に名前を変更できませんでした: {1}。"),
            QStringLiteral("Could not rename to “{0}”: {1}."), name,
            Core::localizedText(QStringLiteral("名前に「/」や「:」は使えません"),
                                QStringLiteral("a name cannot contain “/” or “:”")));
    // Any other EINVAL gets no reason, since the name itself shows what was refused.
    if (error.code == EINVAL)
        return Core::localizedText(QStringLiteral("「{0}」に名前を変更できませんでした。"),
                                   QStringLiteral("Could not rename to “{0}”."), name);
    return Core::localizedText(QStringLiteral("「{0}」に名前を変更できませんでした: {1}。"),
                               QStringLiteral("Could not rename to “{0}”: {1}."), name,
                               Core::failureReason(Core::FailedAct::Rename, error));
}

QUndoStack *ItemFileActions::undoStack() const
{
    // Without an undoStackOf service the result is null, and trashing registers its undo step with
    // no stack.
    return m_host.services->undoStackOf ? m_host.services->undoStackOf(m_host.window()) : nullptr;
}

} // namespace Browser
