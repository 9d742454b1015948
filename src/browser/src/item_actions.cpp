#include "browser/item_actions.h"

#include "app/browser_tabs_model.h"
#include "browser/file_browser_view.h"
#include "browser/file_clipboard.h"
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

namespace Browser {

namespace {

// A file operation's own tessalineFilesChanged empties the selection at once, so its
// results are selected on the next turn, after that reload has started.
void selectLater(FileBrowserView &view, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QTimer::singleShot(0, &view, [view = &view, paths] { view->selection().selectPaths(paths); });
}

} // namespace

ItemActions::ItemActions(FileBrowserView &view, const BrowserServices &services)
    : QObject(&view), m_view(view), m_services(services)
{
}

void ItemActions::open(const QList<Core::FileItem> &items)
{
    std::optional<QString> folder;
    for (const Core::FileItem &item : items) {
        if (item.isPlainFolder())
            folder = item.path();
        else
            openFile(item.path());
    }
    if (folder)
        m_view.setCurrentFolder(*folder);
}

void ItemActions::open(const Core::FileItem &item, bool inNewTab)
{
    if (!item.isPlainFolder())
        openFile(item.path());
    else if (inNewTab && m_view.context().tabs)
        m_view.context().tabs->openInNewTab(item.path());
    else
        m_view.setCurrentFolder(item.path());
}

void ItemActions::openFile(const QString &path)
{
    if (m_services.recentFiles)
        m_services.recentFiles->add(path);
    if (!m_services.openPath(path))
        beep();
}

void ItemActions::showPackageContents(const Core::FileItem &item)
{
    m_view.setCurrentFolder(item.path());
}

void ItemActions::reveal(const QString &path)
{
    if (m_services.items.reveal)
        m_services.items.reveal(path);
}

void ItemActions::openInSiblingApp(const QString &folder)
{
    if (m_services.items.openInSiblingApp)
        m_services.items.openInSiblingApp(folder);
}

std::optional<QUuid> ItemActions::registeredRoot() const
{
    const App::BrowserTabsModel *tabs = m_view.context().tabs;
    const App::BrowserTab *tab = tabs ? tabs->tab(m_view.context().tabId) : nullptr;
    return tab ? tab->rootId : std::nullopt;
}

// The id of a root of the tab's own names no registered folder: a new tab given it
// would show no folder at all.
void ItemActions::findDuplicates(const QString &scope)
{
    if (App::BrowserTabsModel *tabs = m_view.context().tabs)
        tabs->newTab(registeredRoot(), scope, scope, std::nullopt);
}

void ItemActions::analyzeStorage(const QString &scope)
{
    if (App::BrowserTabsModel *tabs = m_view.context().tabs)
        tabs->newTab(registeredRoot(), scope, std::nullopt, scope);
}

QString ItemActions::pathsText(const QStringList &paths)
{
    return paths.join(QLatin1Char('\n'));
}

std::optional<QString> ItemActions::terminalText(const QStringList &paths)
{
    for (const QString &path : paths)
        if (!Core::TerminalText::isTypeable(path))
            return std::nullopt;
    return Core::TerminalText::shellQuotedPaths(paths) + QLatin1Char(' ');
}

void ItemActions::copyPaths(const QStringList &paths)
{
    // The widget owns the clipboard; the text travels as plain text.
    auto data = std::make_unique<QMimeData>();
    data->setText(pathsText(paths));
    Q_EMIT clipboardWritten(data.release());
}

void ItemActions::insertPaths(const QStringList &paths)
{
    const auto text = terminalText(paths);
    if (!text)
        return beep();
    m_services.center->postIn(m_view.window(), Core::Names::tessalineSendTextToTerminal, *text);
}

void ItemActions::copy(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return beep();
    Q_EMIT clipboardWritten(FileClipboard::contents(urls).release());
}

void ItemActions::paste(const QMimeData *pasteboard, const QString &folder)
{
    const QList<QUrl> urls = FileClipboard::fileUrls(pasteboard);
    if (urls.isEmpty())
        return;
    if (FileClipboard::isCut(pasteboard)) {
        // Items cut in another file manager move here; once all of them did, the cut
        // is used up.
        moveInBatch(localPaths(urls), folder,
                    [self = QPointer(this), urls](const Core::BatchOutcome<QString> &outcome) {
                        if (!self)
                            return;
                        selectLater(self->m_view, outcome.done);
                        if (!outcome.done.isEmpty() && !outcome.hasFailures() && !outcome.cancelled)
                            Q_EMIT self->cutItemsMoved(urls);
                    });
        return;
    }
    runPathBatch(
        Core::FileOperationQueue::Kind::Copy,
        [ops = m_services.fileOps, sources = localPaths(urls),
         folder](Core::OperationProgress &progress) {
            return ops->copyItems(sources, folder, &progress);
        },
        selectingResults());
}

Core::FileOperationQueue &ItemActions::operations()
{
    if (m_services.operationQueueOf)
        if (Core::FileOperationQueue *queue = m_services.operationQueueOf(m_view.window()))
            return *queue;
    if (!m_ownOperations)
        m_ownOperations = new Core::FileOperationQueue(
            m_services.runInBackground, [] { return std::chrono::steady_clock::now(); }, this);
    return *m_ownOperations;
}

void ItemActions::runPathBatch(Core::FileOperationQueue::Kind kind, PathBatchWork work,
                               PathBatchThen then)
{
    Core::enqueueBatch<QString>(operations(), kind, std::move(work),
                                [beep = m_services.beep, then = std::move(then)](
                                    const Core::BatchOutcome<QString> &outcome) {
                                    if (outcome.hasFailures() && beep)
                                        beep();
                                    if (then)
                                        then(outcome);
                                });
}

ItemActions::PathBatchThen ItemActions::selectingResults()
{
    return [self = QPointer(this)](const Core::BatchOutcome<QString> &outcome) {
        if (self)
            selectLater(self->m_view, outcome.done);
    };
}

void ItemActions::newFolder(const QString &folder)
{
    const QString name = Core::localizedText(QStringLiteral("名称未設定フォルダ"),
                                             QStringLiteral("untitled folder"));
    const auto created = m_services.fileOps->newFolder(folder, name);
    if (!created)
        return beep();
    const QString path = *created;
    QTimer::singleShot(0, this, [this, path] {
        m_view.selection().selectPaths({path});
        Q_EMIT inlineRenameRequested(
            Core::FileItem::fromPath({*m_services.fileSystem, *m_services.attributes}, path));
    });
}

void ItemActions::duplicate(const QStringList &paths)
{
    if (paths.isEmpty())
        return beep();
    runPathBatch(
        Core::FileOperationQueue::Kind::Copy,
        [ops = m_services.fileOps, paths](Core::OperationProgress &progress) {
            return ops->duplicateItems(paths, &progress);
        },
        selectingResults());
}

void ItemActions::trash(const QStringList &paths)
{
    if (paths.isEmpty())
        return beep();
    // The undo step belongs to the window, which may outlive this browser.
    Core::enqueueBatch<Core::TrashRecord>(
        operations(), Core::FileOperationQueue::Kind::Trash,
        [ops = m_services.fileOps, paths](Core::OperationProgress &progress) {
            return ops->trashItems(paths, &progress);
        },
        [undo = m_services.undoCoordinator, stack = QPointer(undoStack()),
         beep = m_services.beep](const Core::BatchOutcome<Core::TrashRecord> &outcome) {
            if (outcome.hasFailures() && beep)
                beep();
            if (undo)
                undo->registerTrash(outcome.done, stack);
        });
    m_view.selection().set({});
}

void ItemActions::deletePermanently(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    runPathBatch(Core::FileOperationQueue::Kind::Delete,
                 [ops = m_services.fileOps, paths](Core::OperationProgress &progress) {
                     return ops->deleteItemsPermanently(paths, &progress);
                 },
                 {});
    m_view.selection().set({});
}

bool ItemActions::moveInto(const QStringList &paths, const QString &folder)
{
    return moveInBatch(paths, folder, {});
}

bool ItemActions::dropInto(const QStringList &paths, const QString &folder, Qt::DropAction action)
{
    Q_ASSERT(action == Qt::MoveAction || action == Qt::CopyAction);
    if (action == Qt::MoveAction)
        return moveInto(paths, folder);
    // Items already there or folders asked into themselves are left out, as for a move.
    const QStringList copyable = m_services.fileOps->movableItems(paths, folder);
    if (copyable.isEmpty())
        return false;
    runPathBatch(Core::FileOperationQueue::Kind::Copy,
                 [ops = m_services.fileOps, copyable, folder](Core::OperationProgress &progress) {
                     return ops->copyItems(copyable, folder, &progress);
                 },
                 {});
    return true;
}

bool ItemActions::moveInBatch(const QStringList &paths, const QString &folder, PathBatchThen moved)
{
    if (paths.isEmpty())
        return false;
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

void ItemActions::rename(const Core::FileItem &item, const QString &newName)
{
    const auto renamed = m_services.fileOps->renameItem(item.path(), newName);
    if (!renamed)
        return beep();
    selectLater(m_view, {*renamed});
}

void ItemActions::beginRename(const QList<Core::FileItem> &items)
{
    if (items.size() >= 2)
        return m_view.sheets().setBatchRenameItems(items);
    if (items.isEmpty())
        return beep();
    Q_EMIT inlineRenameRequested(items.first());
}

QUndoStack *ItemActions::undoStack() const
{
    return m_services.undoStackOf ? m_services.undoStackOf(m_view.window()) : nullptr;
}

void ItemActions::beep() const
{
    if (m_services.beep)
        m_services.beep();
}

} // namespace Browser
