#include "browser/file_browser_view.h"

#include "app/app_settings.h"
#include "app/browser_tabs_model.h"
#include "browser/folder_search.h"
#include "browser/git_status_model.h"
#include "browser/item_actions.h"
#include "browser/outline_state.h"
#include "browser/tab_history_rule.h"
#include "core/file_list_cache.h"
#include "core/file_sort_order_store.h"
#include "core/folder_watcher.h"
#include "core/notification_center.h"
#include "core/path_list_store.h"
#include "core/selection_store.h"
#include "core/url_path.h"
#include "core/user_defaults.h"
#include "core/view_mode.h"

#include <QMimeData>
#include <QTimer>

#include <utility>

namespace Browser {

// One background listing: what it was asked for, and what it found.
struct FileBrowserView::Listing
{
    QString folder;
    bool showHidden = false;
    // The order the listing was sorted in off the main thread.
    Core::FileSortOrder sortOrder;
    quint64 generation = 0;
    quint64 cacheStart = 0;
    QList<Core::FileItem> byName; // as the lister gave it, for the cache
    // What the browser showed of the folder before, lent to the lister.
    QList<Core::FileItem> previous;
    // Whether some entries' tags are still to be read, after the listing is shown. Such
    // a listing is shown but neither cached nor lent from: its records would pass on
    // "no tags" for entries never asked.
    bool tagsPending = false;
    bool shownAsColumn = false;
    QList<Core::FileItem> items;
    QList<Core::FileItem> sorted;
    std::optional<qint64> freeSpace;
    // The folders shown as columns and the outline's open folders, listed again.
    QStringList columnFolders;
    QStringList childFolders;
    FolderListings::Batch columns;
    FolderListings::Batch children;
};

FileBrowserView::FileBrowserView(BrowserContext context, BrowserServices services, QObject *parent)
    : QObject(parent), m_context(std::move(context)),
      m_services(browserServicesWithDefaults(std::move(services))),
      m_git(new GitStatusModel(
          {m_services.git, m_services.runInBackground, m_services.clock, m_services.gitCache.get()},
          this)),
      m_outline(new OutlineState(folderListingServices(), this)),
      m_columns(
          new FolderListings(folderListingServices(), FolderListings::CacheRefresh::Store, this)),
      m_search(new FolderSearch({[this] { return currentFolder(); },
                                 [this] { return showHidden(); }, [this] { return m_sortOrder; }},
                                m_services, this)),
      m_selection(
          new SelectionModel([this]() -> const QList<Core::FileItem> & { return displayedItems(); },
                             m_services.selectionStore, m_services.clock, this)),
      m_sortOrder(Core::FileSortOrderStore::load(*m_services.defaults))
{
    Q_ASSERT(m_services.defaults && m_services.cache && m_services.center);
    m_modes = new BrowserModes(*this, *m_outline, *m_search, m_services);
    connect(m_modes, &BrowserModes::outlineModeChanged, this, &FileBrowserView::itemsChanged);
    connect(m_modes, &BrowserModes::viewModeChosen, this, &FileBrowserView::focusFileListRequested);
    if (m_services.watchHub)
        m_watcher = std::make_unique<Core::DirectoryWatcher>(
            *m_services.watchHub, *m_services.center, m_services.clock, m_services.fileSystem);
    m_lastSortColumn = Core::FileSortOrderStore::column(
                           Core::FileSortOrderStore::columnSetting.read(*m_services.defaults))
                           .value_or(Core::FileSortColumn::Name);
    m_shownFolder = currentFolder();
    m_shownHidden = showHidden();
    // Connected before any view hears of new items, so none sees a stale answer.
    connect(this, &FileBrowserView::itemsChanged, m_selection, &SelectionModel::itemsReplaced);
    if (m_context.tabs)
        connect(m_context.tabs, &App::BrowserTabsModel::tabsChanged, this,
                &FileBrowserView::folderMoved);
    m_services.defaults->observe(App::Settings::showHiddenFiles.name(), this, [this] {
        if (showHidden() == m_shownHidden)
            return;
        m_shownHidden = showHidden();
        reload(false);
        m_search->refresh();
    });
    // A search that delivers its results starts with nothing selected among them.
    connect(m_search, &FolderSearch::resultsChanged, this, [this](bool published) {
        if (published)
            m_selection->set({});
        Q_EMIT itemsChanged();
    });
    connect(m_outline, &OutlineState::rowsChanged, this, [this] {
        if (m_modes->isOutlineMode())
            Q_EMIT itemsChanged();
    });
    connect(m_columns, &FolderListings::changed, this, &FileBrowserView::columnsChanged);
    m_sheets = new BrowserSheets(m_services.presenters, *m_git, this);
    connect(m_sheets, &BrowserSheets::renameFieldClosed, this,
            &FileBrowserView::focusFileListRequested);
    connect(m_sheets, &BrowserSheets::contentRenameFinished, this, [this] { reload(false); });
    m_location = new BrowserLocation(*this, m_services);
    m_actions = new ItemActions(itemActionHost(), this);
    ItemFileActions &files = m_actions->files();
    connect(&files, &ItemFileActions::clipboardWritten, this, &FileBrowserView::clipboardWritten);
    connect(&files, &ItemFileActions::cutItemsMoved, this, &FileBrowserView::cutItemsMoved);
    connect(&files, &ItemFileActions::inlineRenameRequested, m_sheets,
            &BrowserSheets::startInlineRename);
    connect(m_sheets, &BrowserSheets::deleteConfirmed, &files, &ItemFileActions::deletePermanently);
    connect(m_sheets, &BrowserSheets::renameCommitted, &files, &ItemFileActions::rename);
    m_commands = new BrowserCommands(*this, m_services);
    // A preview this browser asked for moves with its selection.
    connect(m_selection, &SelectionModel::changed, this, [this] {
        const auto item = m_selection->first();
        if (item && m_services.quickLook.follow)
            m_services.quickLook.follow(item->path(), this);
    });
}

// What the item actions act for: this browser's tab and parts, not the browser.
ItemActionHost FileBrowserView::itemActionHost()
{
    ItemActionHost host;
    host.services = &m_services;
    host.context = &m_context;
    host.selection = m_selection;
    host.sheets = m_sheets;
    host.git = m_git;
    host.location = m_location;
    host.currentFolder = [this] { return currentFolder(); };
    host.showFolder = [this](const QString &folder) { setCurrentFolder(folder); };
    host.window = [this] { return window(); };
    host.displayed = [this]() -> const QList<Core::FileItem> & { return displayedItems(); };
    host.showInfo = [this] { m_commands->showInfo(); };
    return host;
}

FileBrowserView::~FileBrowserView() = default;

// The outline and the columns read the browser's hidden-files setting and sort order at
// the moment they list or sort, so neither keeps a copy that could go stale.
FolderListings::Services FileBrowserView::folderListingServices()
{
    return {m_services.cache, m_services.lister, m_services.runInBackground,
            [this] { return showHidden(); }, [this] { return m_sortOrder; }};
}

const QList<Core::FileItem> &FileBrowserView::displayedItems() const
{
    if (m_search->isActive())
        return m_search->results();
    return m_modes->showsOutline() ? m_outline->rows() : m_items;
}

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

void FileBrowserView::listAhead()
{
    reload(false);
    m_listedAhead = true;
}

void FileBrowserView::appear()
{
    m_onScreen = true;
    m_readSinceLeft = true;
    // A listing started ahead of the first showing is as fresh as one started now.
    const bool listedAhead = std::exchange(m_listedAhead, false) && m_listingUnderWay &&
                             m_listingUnderWay->folder == currentFolder() &&
                             m_listingUnderWay->showHidden == showHidden();
    if (!listedAhead)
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
    m_sheets->forgetInlineRename();
    m_outline->reset();
    m_search->clear();
    m_location->showNotice({});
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
    auto cached = m_services.cache->items(folder, hidden);
    if (cached) {
        m_items = sortedListing(*cached, m_sortOrder);
        m_itemsLackTags = false;
        m_outline->setTopLevel(m_items);
        m_selection->prune(keepSelection);
        Q_EMIT itemsChanged();
    } else if (!keepSelection) {
        m_items.clear();
        m_itemsLackTags = false;
        m_outline->setTopLevel(m_items);
        m_selection->prune(false);
        Q_EMIT itemsChanged();
    } else {
        m_selection->prune(true);
    }
    auto listing = std::make_shared<Listing>();
    listing->folder = folder;
    listing->showHidden = hidden;
    listing->sortOrder = m_sortOrder;
    listing->generation = ++m_reloadGeneration;
    m_listingUnderWay = ListingUnderWay{folder, hidden};
    listing->cacheStart = m_services.cache->startListing();
    // Sorted by name as the new listing will be, the earlier one lends its records quickest.
    listing->previous = cached ? *cached : m_itemsLackTags ? QList<Core::FileItem>() : m_items;
    listing->columnFolders = m_columns->folders();
    listing->childFolders = m_outline->children().folders();
    if (cached || keepSelection || !listNamesFirst(listing))
        startListing(listing);
}

void FileBrowserView::startListing(const std::shared_ptr<Listing> &listing)
{
    m_services.runInBackground(
        this,
        [listing, lister = m_services.lister, listEntries = m_services.listEntries,
         readTags = m_services.readTags, freeSpace = m_services.freeSpace] {
            listFolder(*listing, lister, listEntries, readTags);
            listing->items = sortedListing(listing->byName, listing->sortOrder);
            listing->freeSpace = freeSpace(listing->folder);
            // The folder shown is also the last column; it is read once.
            QStringList columnFolders = listing->columnFolders;
            listing->shownAsColumn =
                columnFolders.removeAll(Core::UrlPath::standardized(listing->folder)) > 0;
            listing->columns = FolderListings::listAll(lister, columnFolders, listing->showHidden,
                                                       listing->cacheStart, listing->sortOrder);
            addShownColumn(*listing);
            listing->children =
                FolderListings::listAll(lister, listing->childFolders, listing->showHidden,
                                        listing->cacheStart, listing->sortOrder);
        },
        [this, listing] {
            applyListing(*listing);
            if (!listing->tagsPending || listing->generation != m_reloadGeneration)
                return;
            // Read on several threads, the tags would slow the paint of the rows just
            // listed; they follow it.
            if (!m_services.afterPendingPaints) {
                readPendingTags(listing);
                return;
            }
            m_services.afterPendingPaints(this, [this, listing] {
                if (listing->generation == m_reloadGeneration)
                    readPendingTags(listing);
            });
        });
}

namespace {

// Sizes and dates are unknown in a names-only listing: it cannot be shown in their order.
bool orderNeedsStatus(const Core::FileSortOrder &order)
{
    return !order.isEmpty() && order.first().column != Core::FileSortColumn::Name &&
           order.first().column != Core::FileSortColumn::Kind;
}

} // namespace

// A large folder's names show before its entries are read, when the order they are shown
// in needs no status: the full listing then replaces them row for row. They stand in for
// nothing else: never cached, never lent to a listing, never a column's listing. The full
// listing starts once the names are in: run side by side, the two share the processors
// with the window being built, and the names come too late for its first paint. Answers
// whether it took the listing on.
bool FileBrowserView::listNamesFirst(const std::shared_ptr<Listing> &listing)
{
    // A smaller folder lists whole in a few milliseconds: its rows would only flash
    // without sizes and dates.
    constexpr qsizetype namesFirstFrom = 1000;
    if (!m_services.listNames || orderNeedsStatus(listing->sortOrder))
        return false;
    auto names = std::make_shared<QList<Core::FileItem>>();
    m_services.runInBackground(
        this,
        [names, listNames = m_services.listNames, folder = listing->folder,
         hidden = listing->showHidden, order = listing->sortOrder] {
            QList<Core::FileItem> byName = listNames(folder, hidden);
            if (byName.size() >= namesFirstFrom)
                *names = sortedListing(byName, order);
        },
        [this, names, listing] {
            // A newer listing was asked for meanwhile: it runs on its own.
            if (listing->generation != m_reloadGeneration)
                return;
            if (!names->isEmpty() && !orderNeedsStatus(m_sortOrder)) {
                m_itemsLackTags = true;
                showItems(*names, listing->sortOrder, false);
            }
            startListing(listing);
        });
    return true;
}

// The shown folder's entries, with every tag read when that is quick, else with the tags
// the earlier listing lends and the rest left for readPendingTags.
void FileBrowserView::listFolder(Listing &listing, const Lister &lister,
                                 const EntryLister &listEntries, const TagReader &readTags)
{
    // Tags of this many entries are read at once: it takes a few milliseconds, and the
    // listing then shows complete.
    constexpr qsizetype tagsReadAtOnce = 2000;
    if (!listEntries || !readTags) {
        listing.byName = lister(listing.folder, listing.showHidden, listing.previous);
        listing.previous = {};
        return;
    }
    qsizetype unread = 0;
    listing.byName = listEntries(listing.folder, listing.showHidden, listing.previous, unread);
    if (unread > 0 && unread <= tagsReadAtOnce) {
        readTags(listing.byName, listing.previous);
        unread = 0;
    }
    listing.tagsPending = unread > 0;
    if (!listing.tagsPending)
        listing.previous = {};
}

// The second pass of a large listing: the tags of new and changed entries. The listing
// shows without them meanwhile; the records whose tags were lent already have them, so
// nothing shown goes away and comes back.
void FileBrowserView::readPendingTags(const std::shared_ptr<Listing> &listing)
{
    m_services.runInBackground(
        this,
        [listing, readTags = m_services.readTags] {
            readTags(listing->byName, listing->previous);
            listing->previous = {};
            listing->tagsPending = false;
            listing->items = sortedListing(listing->byName, listing->sortOrder);
            addShownColumn(*listing);
        },
        [this, listing] { applyListing(*listing); });
}

// The folder shown is also the last column when the columns reach it: its listing is
// read once and given to the column too (to the cache only once its tags are read).
void FileBrowserView::addShownColumn(Listing &listing)
{
    if (!listing.shownAsColumn)
        return;
    const QString shown = Core::UrlPath::standardized(listing.folder);
    if (listing.tagsPending)
        listing.columns.byName.remove(shown);
    else
        listing.columns.byName.insert(shown, listing.byName);
    listing.columns.listings.insert(shown, listing.items);
}

void FileBrowserView::applyListing(const Listing &listing)
{
    // Even a superseded listing refreshes the cache, unless a later one is there.
    if (!listing.tagsPending)
        m_services.cache->store(listing.byName, listing.folder, listing.showHidden,
                                listing.cacheStart);
    m_columns->refreshCache(listing.columns);
    if (listing.generation != m_reloadGeneration)
        return;
    m_listingUnderWay.reset();
    m_itemsLackTags = listing.tagsPending;
    if (listing.freeSpace != m_freeSpace) {
        m_freeSpace = listing.freeSpace;
        Q_EMIT freeSpaceChanged();
    }
    showItems(listing.items, listing.sortOrder, applyFolderListings(listing));
}

// Shows a listing of the folder sorted in `order` (re-sorted when the order changed
// since), announcing a change when it or the open folders differ from what is shown.
void FileBrowserView::showItems(const QList<Core::FileItem> &items,
                                const Core::FileSortOrder &order, bool foldersChanged)
{
    QList<Core::FileItem> sorted = items;
    if (order != m_sortOrder)
        Core::sortFileItems(sorted, m_sortOrder);
    const bool listingChanged = sorted != m_items;
    if (!listingChanged && !foldersChanged)
        return;
    if (listingChanged)
        m_items = std::move(sorted);
    m_outline->setTopLevel(m_items);
    m_selection->prune(true);
    Q_EMIT itemsChanged();
}

// Columns and open folders take the reload's listings of them; each announces nothing
// by itself, so one reload that changed several shows one change.
bool FileBrowserView::applyFolderListings(const Listing &listing)
{
    const bool columnsChangedNow = m_columns->apply(listing.columns);
    const bool childrenChanged = m_outline->children().apply(listing.children);
    if (columnsChangedNow)
        Q_EMIT columnsChanged();
    return childrenChanged;
}

void FileBrowserView::setSortOrder(const Core::FileSortOrder &order)
{
    m_sortOrder = order;
    applySortDefaults();
    Core::FileSortOrderStore::save(m_sortOrder, *m_services.defaults);
    m_search->resort(m_sortOrder);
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
    m_outline->resort();
    m_outline->setTopLevel(m_items);
    m_columns->resort();
    Q_EMIT itemsChanged();
    Q_EMIT columnsChanged();
}

void FileBrowserView::beep() const
{
    if (m_services.beep)
        m_services.beep();
}

std::optional<BrowserPanel> FileBrowserView::shownPanel() const
{
    if (m_context.folderSizeScope)
        return BrowserPanel::FolderSizes;
    if (m_context.duplicateScope && Core::UrlPath::standardized(*m_context.duplicateScope) ==
                                        Core::UrlPath::standardized(currentFolder()))
        return BrowserPanel::Duplicates;
    return std::nullopt;
}

void FileBrowserView::applicationBecameActive()
{
    if (std::exchange(m_readSinceLeft, true))
        return;
    reload(true);
    startWatching();
    m_git->refresh(currentFolder(), true);
}

void FileBrowserView::applicationBecameInactive()
{
    m_readSinceLeft = false;
}

} // namespace Browser
