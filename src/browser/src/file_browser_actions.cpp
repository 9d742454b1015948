/*
 * Carries out the browser's item commands: copying and inserting paths, opening items,
 * duplicating, trashing, moving, pasting, making and renaming folders, deleting for good, and
 * moving dropped items. Slow work runs as batches on a file operation queue. That queue comes from
 * the window, or else the view makes and owns one. A path batch's completion beeps when any item
 * failed, then runs an optional follow-up, such as selecting the results. Inline rename and
 * permanent deletion keep pending state (the item being renamed, the items awaiting deletion),
 * which a later confirm or cancel clears, emitting a change signal each time.
 */
#include "browser/file_browser_view.h"

#include "app/browser_tabs_model.h"
#include "browser/file_clipboard.h"
#include "browser/folder_search.h"
#include "core/file_operation_queue.h"
#include "core/file_ops.h"
#include "core/file_undo_coordinator.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/path_list_store.h"
#include "core/selection_store.h"
#include "core/terminal_text.h"
#include "core/url_path.h"

#include <QMimeData>
#include <QTimer>
#include <QUndoStack>
#include <QtConcurrentMap>

namespace Browser {

namespace {

// Keeps the items' order; reserving up front avoids regrowth for a large selection.
QStringList pathsOf(const QList<Core::FileItem> &items)
{
    QStringList paths;
    paths.reserve(items.size());
    for (const Core::FileItem &item : items)
        paths.append(item.path());
    return paths;
}

// A URL for which UrlPath::fromUrl yields an empty path is dropped, so the result can be shorter
// than the input.
QStringList pathsOf(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        if (const QString path = Core::UrlPath::fromUrl(url); !path.isEmpty())
            paths.append(path);
    return paths;
}

// Copy Path and Insert Path fall back to the folder shown when nothing is selected.
QStringList pathsForCommand(const FileBrowserView &view)
{
    // With an empty selection the list holds exactly one entry, the folder shown.
    QStringList paths = pathsOf(view.selectedItems());
    if (paths.isEmpty())
        paths.append(view.currentFolder());
    return paths;
}

} // namespace

QString FileBrowserView::copyPathsText() const
{
    // Two selected files /a/x and /a/y give "/a/x\n/a/y"; with nothing selected the text is just
    // the current folder.
    return pathsForCommand(*this).join(QLatin1Char('\n'));
}

std::optional<QString> FileBrowserView::insertPathsText() const
{
    // One path that TerminalText::isTypeable rejects fails the whole insert with nullopt rather
    // than inserting only part of the selection.
    const QStringList paths = pathsForCommand(*this);
    for (const QString &path : paths)
        if (!Core::TerminalText::isTypeable(path))
            return std::nullopt;
    // The trailing space lets the user type the next argument straight after the inserted paths.
    return Core::TerminalText::shellQuotedPaths(paths) + QLatin1Char(' ');
}

void FileBrowserView::insertPathsIntoTerminal()
{
    // A failed insertPathsText beeps instead of posting; otherwise the text goes out as a
    // notification for the terminal to pick up.
    const auto text = insertPathsText();
    if (!text) {
        beep();
        return;
    }
    m_services.center->post(Core::Names::tessalineSendTextToTerminal, *text);
}

void FileBrowserView::openSelection()
{
    // Selecting folder A, file f and folder B opens f and records it as recent, then shows B: only
    // the last plain folder in selection order becomes current, after every file has been handed
    // off.
    std::optional<QString> folder;
    for (const Core::FileItem &item : selectedItems()) {
        if (item.isPlainFolder()) {
            folder = item.path();
            continue;
        }
        if (m_services.recentFiles)
            m_services.recentFiles->add(item.path());
        if (!m_services.openPath(item.path()))
            beep();
    }
    if (folder)
        setCurrentFolder(*folder);
}

void FileBrowserView::open(const Core::FileItem &item, bool inNewTab)
{
    // Packages are treated as files here: recorded as recent and handed to openPath, with a beep
    // when that fails.
    if (!item.isDirectory() || item.isPackage()) {
        if (m_services.recentFiles)
            m_services.recentFiles->add(item.path());
        if (!m_services.openPath(item.path()))
            beep();
    } else if (inNewTab && m_context.tabs) {
        m_context.tabs->openInNewTab(item.path());
    } else {
        setCurrentFolder(item.path());
    }
}

void FileBrowserView::goUp()
{
    // At a root parentFolder yields nothing and the call leaves the folder as it is.
    if (const auto parent = Core::UrlPath::parentFolder(currentFolder()))
        setCurrentFolder(*parent);
}

Core::FileOperationQueue &FileBrowserView::operations()
{
    // The window's queue is preferred when it supplies one.
    if (m_services.operationQueueOf)
        if (Core::FileOperationQueue *queue = m_services.operationQueueOf(m_window))
            return *queue;
    // The fallback queue is made once, parented to this view so it is deleted with it, and the
    // same instance is returned on later calls.
    if (!m_ownOperations)
        m_ownOperations = new Core::FileOperationQueue(
            m_services.runInBackground, [] { return std::chrono::steady_clock::now(); }, this);
    return *m_ownOperations;
}

void FileBrowserView::duplicateSelection()
{
    const QStringList paths = pathsOf(selectedItems());
    // An empty selection beeps and queues nothing.
    if (paths.isEmpty())
        return beep();
    runPathBatch(
        Core::FileOperationQueue::Kind::Copy,
        [ops = m_services.fileOps, paths](Core::OperationProgress &progress) {
            return ops->duplicateItems(paths, &progress);
        },
        selectingResults());
}

void FileBrowserView::runPathBatch(Core::FileOperationQueue::Kind kind, PathBatchWork work,
                                   PathBatchThen then)
{
    // Wraps the caller's follow-up so every path batch beeps once when any item failed before
    // handing on the outcome; a null beep or then is skipped.
    Core::enqueueBatch<QString>(operations(), kind, std::move(work),
                                [beep = m_services.beep, then = std::move(then)](
                                    const Core::BatchOutcome<QString> &outcome) {
                                    if (outcome.hasFailures() && beep)
                                        beep();
                                    if (then)
                                        then(outcome);
                                });
}

FileBrowserView::PathBatchThen FileBrowserView::selectingResults()
{
    // The QPointer turns a batch finishing after the view was destroyed into a no-op. selectLater
    // receives only the done paths, such as the new copies, not the sources.
    return [self = QPointer(this)](const Core::BatchOutcome<QString> &outcome) {
        if (self)
            self->selectLater(outcome.done);
    };
}

void FileBrowserView::trashSelection()
{
    const QStringList paths = pathsOf(selectedItems());
    if (paths.isEmpty())
        return beep();
    // The undo step belongs to the window, which may outlive this browser.
    Core::enqueueBatch<Core::TrashRecord>(
        operations(), Core::FileOperationQueue::Kind::Trash,
        [ops = m_services.fileOps, paths](Core::OperationProgress &progress) {
            // Trashing yields TrashRecords rather than paths, so it uses enqueueBatch directly
            // instead of runPathBatch.
            return ops->trashItems(paths, &progress);
        },
        [undo = m_services.undoCoordinator, stack = QPointer(undoStack()),
         beep = m_services.beep](const Core::BatchOutcome<Core::TrashRecord> &outcome) {
            if (outcome.hasFailures() && beep)
                beep();
            // Only the records of items that were trashed reach the undo step; the stack is a
            // QPointer, so a deleted stack reaches registerTrash as null.
            if (undo)
                undo->registerTrash(outcome.done, stack);
        });
    // The selection is cleared at once, without waiting for the batch to finish.
    setSelection({});
}

bool FileBrowserView::moveInBatch(const QStringList &paths, const QString &folder,
                                  PathBatchThen moved)
{
    // Returns false when nothing can move, so a caller such as a drop handler can refuse. True
    // only means a Move batch was queued, not that it succeeded.
    if (paths.isEmpty())
        return false;
    // Only the sources movableItems keeps for this folder are moved.
    const QStringList movable = m_services.fileOps->movableItems(paths, folder);
    if (movable.isEmpty())
        return false;
    runPathBatch(
        Core::FileOperationQueue::Kind::Move,
        [ops = m_services.fileOps, movable, folder](Core::OperationProgress &progress) {
            return ops->moveItems(movable, folder, &progress);
        },
        std::move(moved));
    return true;
}

void FileBrowserView::newFolder()
{
    const QString name = Core::localizedText(QStringLiteral("名称未設定フォルダ"),
                                             QStringLiteral("untitled folder"));
    // newFolder picks the final path inside the current folder and returns nothing on failure,
    // which beeps.
    const auto created = m_services.fileOps->newFolder(currentFolder(), name);
    if (!created)
        return beep();
    const QString path = *created;
    // Runs on the next event loop turn, after this call returns. Because the timer's context is
    // this view, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this, path] {
        selectPaths({path});
        // The rename target is read through the file system and attribute services at that moment,
        // after the folder exists on disk.
        m_renameItem =
            Core::FileItem::fromPath({*m_services.fileSystem, *m_services.attributes}, path);
        Q_EMIT renameItemChanged();
    });
}

std::unique_ptr<QMimeData> FileBrowserView::copySelection()
{
    const QList<QUrl> urls = selectedUrls();
    // An empty selection beeps and yields null; otherwise the caller owns the returned mime data.
    if (urls.isEmpty()) {
        beep();
        return nullptr;
    }
    return FileClipboard::contents(urls);
}

void FileBrowserView::paste(const QMimeData *pasteboard)
{
    const QList<QUrl> urls = FileClipboard::fileUrls(pasteboard);
    // A pasteboard without file URLs is ignored silently; unlike the other commands, it does not
    // beep.
    if (urls.isEmpty())
        return;
    const QString folder = currentFolder();
    if (FileClipboard::isCut(pasteboard)) {
        // Items cut in another file manager move here; once all of them did, the cut
        // is used up.
        moveInBatch(pathsOf(urls), folder,
                    [self = QPointer(this), urls](const Core::BatchOutcome<QString> &outcome) {
                        if (!self)
                            return;
                        self->selectLater(outcome.done);
                        // The cut counts as used only when at least one item moved, none failed
                        // and the batch was not cancelled; after a partial move the cut stays
                        // usable.
                        if (!outcome.done.isEmpty() && !outcome.hasFailures() && !outcome.cancelled)
                            Q_EMIT self->cutItemsMoved(urls);
                    });
        return;
    }
    // A plain copy pastes into the folder that was current when paste was called.
    runPathBatch(
        Core::FileOperationQueue::Kind::Copy,
        [ops = m_services.fileOps, sources = pathsOf(urls),
         folder](Core::OperationProgress &progress) {
            return ops->copyItems(sources, folder, &progress);
        },
        selectingResults());
}

// Every displayed item, in one pass: the selection and the paths published for it are
// made together, since looking each item up again costs as much as selecting it. A
// path is put together on each call, so in a large folder the paths are made on every
// core in slices, and only the set is filled on this thread.
void FileBrowserView::selectAll()
{
    const QList<Core::FileItem> &items = displayedItems();
    const qsizetype count = items.size();
    // The list is sized before any thread writes, so each thread fills existing slots and none
    // appends.
    QStringList paths(count);
    QString *out = paths.data();
    constexpr qsizetype sliceSize = 8192;
    // Only more than 16384 items go parallel. For example, 20000 items give slices starting at 0,
    // 8192 and 16384; the last is clamped to end at 20000 by the min.
    if (count > 2 * sliceSize) {
        QList<qsizetype> slices;
        for (qsizetype start = 0; start < count; start += sliceSize)
            slices.append(start);
        // blockingMap returns only after every slice is done, so the captured references stay
        // valid. Slices write disjoint ranges through the raw pointer, so no locking is needed.
        QtConcurrent::blockingMap(slices, [&items, out, count](qsizetype start) {
            const qsizetype end = std::min(count, start + sliceSize);
            for (qsizetype i = start; i < end; ++i)
                out[i] = items.at(i).path();
        });
    } else {
        for (qsizetype i = 0; i < count; ++i)
            out[i] = items.at(i).path();
    }
    QSet<QString> all;
    all.reserve(count);
    for (const QString &path : std::as_const(paths))
        all.insert(path);
    // Selecting the exact set already selected emits nothing and leaves the store alone.
    if (all == m_selection)
        return;
    m_selection = std::move(all);
    m_everythingSelected = true;
    if (m_services.selectionStore)
        m_services.selectionStore->setPaths(paths);
    Q_EMIT selectionChanged();
}

void FileBrowserView::renameCommand()
{
    const QList<Core::FileItem> selected = selectedItems();
    // Two or more items go to batch rename, one starts inline rename, and none beeps.
    if (selected.size() >= 2)
        return setBatchRenameItems(selected);
    if (selected.isEmpty())
        return beep();
    m_renameItem = selected.first();
    Q_EMIT renameItemChanged();
}

bool FileBrowserView::isRenaming(const Core::FileItem &item) const
{
    // Compared by id, so a row stays in rename while its path or other fields change, as long as
    // its id is kept.
    return m_renameItem && m_renameItem->id() == item.id();
}

void FileBrowserView::commitInlineRename(const Core::FileItem &item, const QString &newName)
{
    // The field closes and focus returns to the list before renaming, so a failed rename still
    // ends editing; a success selects the new path later.
    m_renameItem.reset();
    Q_EMIT renameItemChanged();
    Q_EMIT focusFileListRequested();
    const auto renamed = m_services.fileOps->renameItem(item.path(), newName);
    if (!renamed)
        return beep();
    selectLater({*renamed});
}

void FileBrowserView::cancelInlineRename()
{
    // Returns early when nothing is being renamed, so no signals fire needlessly.
    if (!m_renameItem)
        return;
    m_renameItem.reset();
    Q_EMIT renameItemChanged();
    Q_EMIT focusFileListRequested();
}

void FileBrowserView::deletePermanentlyCommand()
{
    const QList<Core::FileItem> selected = selectedItems();
    if (selected.isEmpty())
        return beep();
    // Nothing is deleted here: the items wait for deleteImmediately or cancelDelete.
    m_pendingDelete = selected;
    Q_EMIT pendingDeleteChanged();
}

QString FileBrowserView::deleteConfirmationTitle() const
{
    // One item names it; any other count, including 0 when nothing is pending, uses the number
    // form.
    const qsizetype count = m_pendingDelete ? m_pendingDelete->size() : 0;
    if (count == 1)
        return Core::localizedText(QStringLiteral("「{0}」を完全に削除しますか？"),
                                   QStringLiteral("Delete “{0}” immediately?"),
                                   m_pendingDelete->first().name());
    return Core::localizedText(QStringLiteral("{0}個の項目を完全に削除しますか？"),
                               QStringLiteral("Delete {0} items immediately?"),
                               QString::number(count));
}

void FileBrowserView::deleteImmediately()
{
    // The paths must be read before cancelDelete clears m_pendingDelete; in the other order
    // nothing would be deleted.
    const QStringList paths = m_pendingDelete ? pathsOf(*m_pendingDelete) : QStringList();
    cancelDelete();
    if (paths.isEmpty())
        return;
    runPathBatch(Core::FileOperationQueue::Kind::Delete,
                 [ops = m_services.fileOps, paths](Core::OperationProgress &progress) {
                     return ops->deleteItemsPermanently(paths, &progress);
                 },
                 {});
    setSelection({});
}

void FileBrowserView::cancelDelete()
{
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    Q_EMIT pendingDeleteChanged();
}

bool FileBrowserView::moveDroppedItems(const QList<QUrl> &urls)
{
    return moveDroppedItemsInto(urls, currentFolder());
}

bool FileBrowserView::moveDroppedItemsInto(const QList<QUrl> &urls, const QString &into)
{
    const QString folder = Core::UrlPath::standardized(into);
    // A panel's rows are no folder's listing.
    if (shownPanel())
        return false;
    // Search results come from many folders: a drop among them has no folder to go to.
    if (m_search->isActive())
        return false;
    QStringList outside;
    // Items already directly in the target are skipped: dropping /a/x onto a view of /a moves
    // nothing and returns false.
    for (const QString &path : pathsOf(urls))
        if (Core::UrlPath::parentFolder(path).value_or(QString()) != folder)
            outside.append(path);
    return moveInBatch(outside, folder);
}

bool FileBrowserView::acceptDrop(const QList<QUrl> &urls, const Core::FileItem &folder)
{
    // Only a real folder takes items; a package, a file or an empty drop is refused.
    if (!folder.isDirectory() || folder.isPackage() || urls.isEmpty())
        return false;
    return moveInBatch(pathsOf(urls), Core::UrlPath::standardized(folder.path()));
}

} // namespace Browser
