#include "browser/file_browser_view.h"

#include "app/app_settings.h"
#include "app/browser_tabs_model.h"
#include "browser/git_status_model.h"
#include "browser/tab_history_rule.h"
#include "core/file_list_cache.h"
#include "core/file_sort_order_store.h"
#include "core/folder_watcher.h"
#include "core/notification_center.h"
#include "core/path_list_store.h"
#include "core/selection_store.h"
#include "core/url_path.h"
#include "core/user_defaults.h"

#include <QTimer>

namespace Browser {

// One background listing: what it was asked for, and what it found.
struct FileBrowserView::Listing
{
    QString folder;
    bool showHidden = false;
    quint64 generation = 0;
    quint64 cacheStart = 0;
    Core::FileSortOrder order;
    QList<Core::FileItem> previous;
    QList<Core::FileItem> items;
    QList<Core::FileItem> sorted;
    std::optional<qint64> freeSpace;
};

FileBrowserView::FileBrowserView(BrowserContext context, BrowserServices services, QObject *parent)
    : QObject(parent), m_context(std::move(context)),
      m_services(browserServicesWithDefaults(std::move(services))),
      m_git(new GitStatusModel(
          {m_services.git, m_services.runInBackground, m_services.clock, m_services.gitCache.get()},
          this)),
      m_sortOrder(Core::FileSortOrderStore::load(*m_services.defaults))
{
    Q_ASSERT(m_services.defaults && m_services.cache && m_services.center);
    if (m_services.watchHub)
        m_watcher = std::make_unique<Core::DirectoryWatcher>(*m_services.watchHub,
                                                             *m_services.center, m_services.clock);
    m_lastSortColumn = Core::FileSortOrderStore::column(
                           Core::FileSortOrderStore::columnSetting.read(*m_services.defaults))
                           .value_or(Core::FileSortColumn::Name);
    m_shownFolder = currentFolder();
    m_shownHidden = showHidden();
    if (m_context.tabs)
        connect(m_context.tabs, &App::BrowserTabsModel::tabsChanged, this,
                &FileBrowserView::folderMoved);
    m_services.defaults->observe(App::Settings::showHiddenFiles.name(), this, [this] {
        if (showHidden() == m_shownHidden)
            return;
        m_shownHidden = showHidden();
        reload(false);
    });
    observeCommands();
    observeBarSettings();
}

FileBrowserView::~FileBrowserView() = default;

QString FileBrowserView::currentFolder() const
{
    const QString folder = m_context.currentFolder ? m_context.currentFolder() : QString();
    return folder.isEmpty() ? m_context.root.path : folder;
}

void FileBrowserView::setCurrentFolder(const QString &folder)
{
    if (m_context.setCurrentFolder)
        m_context.setCurrentFolder(folder);
    folderMoved();
}

bool FileBrowserView::showHidden() const
{
    return App::Settings::showHiddenFiles.read(*m_services.defaults);
}

void FileBrowserView::appear()
{
    m_onScreen = true;
    reload(false);
    m_git->refresh(currentFolder(), false);
    if (m_services.recentDirectories)
        m_services.recentDirectories->add(currentFolder());
    startWatching();
    Q_EMIT focusFileListRequested();
}

void FileBrowserView::disappear()
{
    m_onScreen = false;
    if (m_watcher)
        m_watcher->stop();
}

void FileBrowserView::setWindow(QObject *window)
{
    if (m_window == window)
        return;
    m_window = window;
    Q_EMIT focusFileListRequested();
}

// Any move of the tab's folder, by this browser or by anyone else through the tabs
// model, arrives here once: the history learns of it and the new folder is listed.
void FileBrowserView::folderMoved()
{
    const QString folder = currentFolder();
    if (folder == m_shownFolder)
        return;
    const QString previous = std::exchange(m_shownFolder, folder);
    if (m_context.tabs && !m_context.tabs->consumeHistoryNavigation(m_context.tabId)) {
        if (historyStep(previous, folder, m_context.root.path) == HistoryStep::Record)
            m_context.tabs->recordVisit(previous, folder, m_context.tabId);
        else
            m_context.tabs->clearHistory(m_context.tabId);
    }
    if (m_services.recentDirectories)
        m_services.recentDirectories->add(folder);
    m_renameItem.reset();
    Q_EMIT currentFolderChanged();
    reload(false);
    m_git->refresh(folder, false);
    if (m_onScreen)
        startWatching();
}

void FileBrowserView::startWatching()
{
    if (!m_watcher || m_context.duplicateScope || m_context.folderSizeScope)
        return;
    // A folder that cannot be watched is still shown; it only misses live updates.
    (void)m_watcher->watch(currentFolder());
}

void FileBrowserView::reload(bool keepSelection)
{
    const QString folder = currentFolder();
    const bool hidden = showHidden();
    if (auto cached = m_services.cache->items(folder, hidden)) {
        Core::sortFileItems(*cached, m_sortOrder);
        m_items = std::move(*cached);
        pruneSelection(keepSelection);
        Q_EMIT itemsChanged();
    } else if (!keepSelection) {
        m_items.clear();
        pruneSelection(false);
        Q_EMIT itemsChanged();
    }
    auto listing = std::make_shared<Listing>();
    listing->folder = folder;
    listing->showHidden = hidden;
    listing->generation = ++m_reloadGeneration;
    listing->cacheStart = m_services.cache->startListing();
    listing->previous = m_items;
    listing->order = m_sortOrder;
    m_services.runInBackground(
        this,
        [listing, lister = m_services.lister, freeSpace = m_services.freeSpace] {
            listing->items = lister(listing->folder, listing->showHidden, listing->previous);
            listing->previous = {};
            // Sorted here, off the main thread: a large folder takes a while.
            listing->sorted = listing->items;
            Core::sortFileItems(listing->sorted, listing->order);
            listing->freeSpace = freeSpace(listing->folder);
        },
        [this, listing] { applyListing(*listing); });
}

void FileBrowserView::applyListing(const Listing &listing)
{
    // Even a superseded listing refreshes the cache, unless a later one is there.
    m_services.cache->store(listing.items, listing.folder, listing.showHidden, listing.cacheStart);
    if (listing.generation != m_reloadGeneration)
        return;
    if (listing.freeSpace != m_freeSpace) {
        m_freeSpace = listing.freeSpace;
        Q_EMIT freeSpaceChanged();
    }
    QList<Core::FileItem> sorted = listing.sorted;
    // The order changed while the listing ran.
    if (listing.order != m_sortOrder)
        Core::sortFileItems(sorted, m_sortOrder);
    if (sorted == m_items)
        return;
    m_items = std::move(sorted);
    pruneSelection(true);
    Q_EMIT itemsChanged();
}

void FileBrowserView::pruneSelection(bool keep)
{
    QSet<QString> kept;
    if (keep) {
        for (const Core::FileItem &item : std::as_const(m_items))
            if (m_selection.contains(item.id()))
                kept.insert(item.id());
    }
    if (kept == m_selection)
        return;
    m_selection = std::move(kept);
    publishSelection();
    Q_EMIT selectionChanged();
}

void FileBrowserView::setSelection(const QSet<QString> &ids)
{
    if (ids == m_selection)
        return;
    m_selection = ids;
    publishSelection();
    Q_EMIT selectionChanged();
}

void FileBrowserView::selectPaths(const QStringList &paths)
{
    QSet<QString> ids;
    for (const QString &path : paths)
        ids.insert(Core::UrlPath::standardized(path));
    setSelection(ids);
}

// A file operation's own tessalineFilesChanged empties the selection at once, so its
// results are selected on the next turn, after that reload has started.
void FileBrowserView::selectLater(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, paths] { selectPaths(paths); });
}

QList<Core::FileItem> FileBrowserView::selectedItems() const
{
    QList<Core::FileItem> selected;
    if (m_selection.isEmpty())
        return selected;
    for (const Core::FileItem &item : displayedItems())
        if (m_selection.contains(item.id()))
            selected.append(item);
    return selected;
}

std::optional<Core::FileItem> FileBrowserView::firstSelectedItem() const
{
    for (const Core::FileItem &item : displayedItems())
        if (m_selection.contains(item.id()))
            return item;
    return std::nullopt;
}

QList<QUrl> FileBrowserView::selectedUrls() const
{
    QList<QUrl> urls;
    for (const Core::FileItem &item : selectedItems())
        urls.append(item.url());
    return urls;
}

void FileBrowserView::publishSelection()
{
    if (m_services.selectionStore)
        m_services.selectionStore->setUrls(selectedUrls());
}

QList<QUrl> FileBrowserView::dragUrls(const Core::FileItem &item) const
{
    if (m_selection.contains(item.id()))
        return selectedUrls();
    return {item.url()};
}

void FileBrowserView::selectOnPress(const Core::FileItem &item)
{
    if (!m_selection.contains(item.id()))
        setSelection({item.id()});
}

void FileBrowserView::setSortOrder(const Core::FileSortOrder &order)
{
    m_sortOrder = order;
    applySortDefaults();
    Core::FileSortOrderStore::save(m_sortOrder, *m_services.defaults);
    resortAll();
    Q_EMIT sortOrderChanged();
}

// The first click on a column sorts names and kinds from A and dates and sizes from
// the newest and largest; later clicks on the same column toggle as the header says.
void FileBrowserView::applySortDefaults()
{
    if (m_sortOrder.isEmpty())
        return;
    const Core::FileSortColumn column = m_sortOrder.first().column;
    if (column != m_lastSortColumn) {
        const bool ascending =
            column == Core::FileSortColumn::Name || column == Core::FileSortColumn::Kind;
        if (m_sortOrder.first().ascending != ascending)
            m_sortOrder = {Core::FileSortOrderStore::comparator(column, ascending)};
    }
    m_lastSortColumn = column;
}

void FileBrowserView::resortAll()
{
    Core::sortFileItems(m_items, m_sortOrder);
    Q_EMIT itemsChanged();
}

void FileBrowserView::beep() const
{
    if (m_services.beep)
        m_services.beep();
}

QUndoStack *FileBrowserView::undoStack() const
{
    return m_services.undoStackOf ? m_services.undoStackOf(m_window) : nullptr;
}

} // namespace Browser
