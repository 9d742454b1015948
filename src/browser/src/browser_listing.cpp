#include "browser/browser_listing.h"

#include "browser/browser_services.h"
#include "browser/folder_search.h"
#include "browser/outline_state.h"
#include "browser/selection_model.h"
#include "core/background_pool.h"
#include "core/file_list_cache.h"
#include "core/file_sort_order_store.h"
#include "core/url_path.h"
#include "core/user_defaults.h"

namespace Browser {

// One background listing: what it was asked for, and what it found.
struct BrowserListing::Listing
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
    // The sorted listing against what the browser showed when the reading started.
    ListingComparison comparison;
    // What the columns and the outline's open folders showed then.
    QHash<QString, QList<Core::FileItem>> columnsShown;
    QHash<QString, QList<Core::FileItem>> childrenShown;
};

BrowserListing::BrowserListing(const BrowserServices &services, Parts parts,
                               std::function<QString()> currentFolder,
                               std::function<bool()> showHidden, QObject *parent)
    : QObject(parent), m_services(services), m_parts(parts),
      m_currentFolder(std::move(currentFolder)), m_showHidden(std::move(showHidden)),
      m_sortOrder(Core::FileSortOrderStore::load(*m_services.defaults)),
      m_lastSortColumn(Core::FileSortOrderStore::column(
                           Core::FileSortOrderStore::columnSetting.read(*m_services.defaults))
                           .value_or(Core::FileSortColumn::Name))
{
    connect(&m_parts.columns, &FolderListings::changed, this, &BrowserListing::columnsChanged);
}

BrowserListing::~BrowserListing() = default;

bool BrowserListing::isListing(const QString &folder, bool showHidden) const
{
    return m_listingUnderWay && m_listingUnderWay->folder == folder &&
           m_listingUnderWay->showHidden == showHidden;
}

void BrowserListing::reload(bool keepSelection, NamesFirst namesFirst)
{
    const QString folder = m_currentFolder();
    const bool hidden = m_showHidden();
    // A folder that keeps changing (a large move into or out of it) reports each change
    // while the last reading is still under way. Started anew for each report, readings
    // of a large folder piled up, each holding its whole list, and each was superseded
    // before it could be shown: one reading at a time, and one more once it is in.
    if (keepSelection && isListing(folder, hidden) && m_listingUnderWay->reading) {
        m_listAgain = true;
        return;
    }
    m_listAgain = false;
    auto cached = m_services.cache->items(folder, hidden);
    // A large cached listing shows at once only where nothing is to be sorted or compared:
    // in name order, in place of what another folder showed. Otherwise it is sorted and
    // compared with what is shown off the main thread first.
    const bool cachedLater = cached && cached->size() >= sortOffMainThreadFrom &&
                             cached->constData() != m_items.constData() &&
                             (keepSelection || !isNameOrder(m_sortOrder));
    ++m_showGeneration;
    if (cached && !cachedLater) {
        m_items = sortedListing(*cached, m_sortOrder);
        m_loading = false;
        m_refusedByDisk = false;
        m_itemsLackTags = false;
        m_parts.outline.setTopLevel(m_items);
        m_parts.selection.prune(keepSelection);
        announceItems();
    } else if (!keepSelection) {
        m_items.clear();
        m_loading = true;
        m_refusedByDisk = false;
        m_itemsLackTags = false;
        m_parts.outline.setTopLevel(m_items);
        m_parts.selection.prune(false);
        announceItems();
    } else {
        m_parts.selection.prune(true);
    }
    auto listing = std::make_shared<Listing>();
    listing->folder = folder;
    listing->showHidden = hidden;
    listing->sortOrder = m_sortOrder;
    listing->generation = ++m_reloadGeneration;
    m_refusedGeneration.reset();
    m_listingUnderWay = ListingUnderWay{folder, hidden};
    listing->cacheStart = m_services.cache->startListing();
    // Sorted by name as the new listing will be, the earlier one lends its records quickest.
    listing->previous = cached ? *cached : m_itemsLackTags ? QList<Core::FileItem>() : m_items;
    listing->columnFolders = m_parts.columns.folders();
    listing->childFolders = m_parts.outline.children().folders();
    listing->columnsShown = m_parts.columns.shown();
    listing->childrenShown = m_parts.outline.children().shown();
    m_heldListing.reset();
    if (cachedLater)
        showSorted(*cached, false);
    if (cached || keepSelection || !listNamesFirst(listing, namesFirst))
        startListing(listing);
}

void BrowserListing::viewPainted()
{
    if (std::exchange(m_viewPainted, true) || !m_heldListing)
        return;
    startHeldListing();
}

// The names just shown are painted before the held reading starts: a step posted behind
// the paints they asked for comes after them.
void BrowserListing::startHeldListing()
{
    const auto start = [this] {
        const std::shared_ptr<Listing> held = std::exchange(m_heldListing, nullptr);
        if (held && held->generation == m_reloadGeneration)
            startListing(held);
    };
    if (m_services.afterPendingPaints)
        m_services.afterPendingPaints(this, start);
    else
        start();
}

void BrowserListing::startListing(const std::shared_ptr<Listing> &listing)
{
    listing->comparison.shown = m_items;
    const bool asked = readDisk(
        m_services, listing->folder, this,
        [listing, lister = m_services.lister, listEntries = m_services.listEntries,
         readTags = m_services.readTags, freeSpace = m_services.freeSpace] {
            listFolder(*listing, lister, listEntries, readTags);
            listing->items = sortedListing(listing->byName, listing->sortOrder);
            listing->comparison.compare(listing->items);
            listing->freeSpace = freeSpace(listing->folder);
            // The folder shown is also the last column; it is read once.
            QStringList columnFolders = listing->columnFolders;
            listing->shownAsColumn =
                columnFolders.removeAll(Core::UrlPath::standardized(listing->folder)) > 0;
            listing->columns = FolderListings::listAll(lister, columnFolders, listing->showHidden,
                                                       listing->cacheStart, listing->sortOrder,
                                                       listing->columnsShown);
            addShownColumn(*listing);
            listing->children = FolderListings::listAll(lister, listing->childFolders,
                                                        listing->showHidden, listing->cacheStart,
                                                        listing->sortOrder, listing->childrenShown);
        },
        [this, listing]() mutable {
            applyListing(*listing);
            if (!listing->tagsPending || listing->generation != m_reloadGeneration)
                return letGo(std::move(listing));
            // Read on several threads, the tags would slow the paint of the rows just
            // listed; they follow it.
            if (!m_services.afterPendingPaints) {
                readPendingTags(listing);
                return;
            }
            m_services.afterPendingPaints(this, [this, listing = std::move(listing)]() mutable {
                if (listing->generation == m_reloadGeneration)
                    readPendingTags(listing);
                else
                    letGo(std::move(listing));
            });
        },
        [this, listing] { listingRefused(*listing); });
    if (!asked)
        return listingRefused(*listing);
    if (m_listingUnderWay && listing->generation == m_reloadGeneration)
        m_listingUnderWay->reading = true;
}

// The disk refused the listing (too much work waits for it): it is not under way, so the
// next reload asks again instead of waiting for it, and it is asked for again by itself
// once the disk answers. A folder that showed nothing yet says why instead of loading.
void BrowserListing::listingRefused(const Listing &listing)
{
    if (listing.generation != m_reloadGeneration)
        return;
    if (m_listingUnderWay)
        m_listingUnderWay->reading = false;
    m_refusedGeneration = listing.generation;
    if (std::exchange(m_loading, false)) {
        m_refusedByDisk = true;
        announceItems();
    }
    // One wait per folder refused: another folder's disk may never answer.
    if (!m_services.whenDiskHasRoom || m_roomAwaited.contains(listing.folder))
        return;
    m_roomAwaited.insert(listing.folder);
    m_services.whenDiskHasRoom(listing.folder, this, [this, folder = listing.folder] {
        m_roomAwaited.remove(folder);
        if (m_refusedGeneration == m_reloadGeneration && m_currentFolder() == folder)
            reload(true);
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
// in needs no status, with the sizes and dates of the rows a window shows first: the full
// listing then replaces them row for row. They stand in for nothing else: never cached,
// never lent to a listing, never a column's listing. The full listing starts once the
// names are in (run side by side, the two share the processors with the window being
// built, and the names come too late for its first paint), or once they are painted.
// Answers whether it took the listing on.
bool BrowserListing::listNamesFirst(const std::shared_ptr<Listing> &listing, NamesFirst namesFirst)
{
    // A smaller folder lists whole in a few milliseconds: its rows would only flash
    // without sizes and dates.
    constexpr qsizetype namesFirstFrom = 1000;
    // More rows than the tallest window shows at once in any view; the others' statuses
    // cost a few microseconds each, ten thousand of them a processor's tens of
    // milliseconds.
    constexpr qsizetype firstScreenRows = 256;
    if (!m_services.listNames || orderNeedsStatus(listing->sortOrder))
        return false;
    auto names = std::make_shared<QList<Core::FileItem>>();
    // Refused, the whole listing is asked for at once instead.
    return readDisk(
        m_services, listing->folder, this,
        [names, listNames = m_services.listNames, folder = listing->folder,
         hidden = listing->showHidden, order = listing->sortOrder] {
            QList<Core::FileItem> sorted = listNames(folder, hidden, order, firstScreenRows);
            if (sorted.size() >= namesFirstFrom)
                *names = std::move(sorted);
        },
        [this, names, listing, namesFirst] {
            // A newer listing was asked for meanwhile: it runs on its own.
            if (listing->generation != m_reloadGeneration)
                return;
            if (names->isEmpty() || orderNeedsStatus(m_sortOrder)) {
                startListing(listing);
                return;
            }
            m_itemsLackTags = true;
            showItems(*names, listing->sortOrder, false);
            if (namesFirst != NamesFirst::UntilPainted) {
                startListing(listing);
                return;
            }
            m_heldListing = listing;
            if (m_viewPainted)
                startHeldListing();
        },
        [this, listing] {
            if (listing->generation == m_reloadGeneration)
                startListing(listing);
        });
}

// The shown folder's entries, with every tag read when that is quick, else with the tags
// the earlier listing lends and the rest left for readPendingTags.
void BrowserListing::listFolder(Listing &listing, const Lister &lister,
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
void BrowserListing::readPendingTags(const std::shared_ptr<Listing> &listing)
{
    if (listing->comparison.shown.size() >= sortOffMainThreadFrom)
        Core::releaseInBackground(std::exchange(listing->comparison.shown, {}));
    listing->comparison.shown = m_items;
    const bool asked = readDisk(
        m_services, listing->folder, this,
        [listing, readTags = m_services.readTags] {
            readTags(listing->byName, listing->previous);
            listing->previous = {};
            listing->tagsPending = false;
            listing->items = sortedListing(listing->byName, listing->sortOrder);
            listing->comparison.compare(listing->items);
            addShownColumn(*listing);
        },
        [this, listing]() mutable {
            applyListing(*listing);
            letGo(std::move(listing));
        },
        [this, listing] { letGo(listing); });
    // Refused, the entries shown go on without the tags not read yet.
    if (!asked)
        letGo(listing);
}

// The folder shown is also the last column when the columns reach it: its listing is
// read once and given to the column too (to the cache only once its tags are read).
void BrowserListing::addShownColumn(Listing &listing)
{
    if (!listing.shownAsColumn)
        return;
    const QString shown = Core::UrlPath::standardized(listing.folder);
    if (listing.tagsPending)
        listing.columns.byName.remove(shown);
    else
        listing.columns.byName.insert(shown, listing.byName);
    listing.columns.listings.insert(shown, listing.items);
    ListingComparison comparison{listing.columnsShown.value(shown)};
    comparison.compare(listing.items);
    listing.columns.comparisons.insert(shown, comparison);
}

// A listing that is done may hold the last hold on a large list (what was shown before
// it): it is dropped on a worker.
void BrowserListing::letGo(std::shared_ptr<Listing> listing)
{
    if (listing->items.size() >= sortOffMainThreadFrom ||
        listing->comparison.shown.size() >= sortOffMainThreadFrom)
        Core::releaseInBackground(std::move(listing));
}

void BrowserListing::applyListing(const Listing &listing)
{
    // Even a superseded listing refreshes the cache, unless a later one is there.
    if (!listing.tagsPending)
        m_services.cache->store(listing.byName, listing.folder, listing.showHidden,
                                listing.cacheStart);
    m_parts.columns.refreshCache(listing.columns);
    if (listing.generation != m_reloadGeneration)
        return;
    m_listingUnderWay.reset();
    m_refusedGeneration.reset();
    // What stood in for the items is replaced, even by none.
    if (std::exchange(m_refusedByDisk, false))
        m_loading = true;
    m_itemsLackTags = listing.tagsPending;
    if (listing.freeSpace != m_freeSpace) {
        m_freeSpace = listing.freeSpace;
        Q_EMIT freeSpaceChanged();
    }
    showItems(listing.items, listing.sortOrder, applyFolderListings(listing), &listing.comparison);
    Q_EMIT listed();
    if (std::exchange(m_listAgain, false))
        reload(true);
}

bool BrowserListing::keepsRowsOf(const QList<Core::FileItem> &before) const
{
    if (before.constData() == m_items.constData() && before.size() == m_items.size())
        return true;
    return m_replaced.sameRows && before.constData() == m_replaced.data &&
           before.size() == m_replaced.count;
}

bool BrowserListing::addsNothingTo(const QList<Core::FileItem> &before) const
{
    return keepsEntriesOf(before) ||
           (m_replaced.noneAdded && before.constData() == m_replaced.data &&
            before.size() == m_replaced.count);
}

bool BrowserListing::keepsEntriesOf(const QList<Core::FileItem> &before) const
{
    return keepsRowsOf(before) ||
           (m_replaced.sameEntries && before.constData() == m_replaced.data &&
            before.size() == m_replaced.count);
}

// Shows a listing of the folder sorted in `order` (sorted again when the order changed
// since), announcing a change when it or the open folders differ from what is shown.
// What the listing found when it compared itself with what was shown spares comparing
// again here, as long as that is still what is shown.
void BrowserListing::showItems(const QList<Core::FileItem> &items, const Core::FileSortOrder &order,
                               bool foldersChanged, const ListingComparison *compared)
{
    if (order != m_sortOrder && items.size() >= sortOffMainThreadFrom)
        return showSorted(items, foldersChanged);
    QList<Core::FileItem> sorted = items;
    if (order != m_sortOrder)
        Core::sortFileItems(sorted, m_sortOrder);
    const bool measured = compared && order == m_sortOrder && compared->isAbout(m_items);
    const bool listingChanged = measured ? !compared->equal : sorted != m_items;
    const bool loaded = std::exchange(m_loading, false);
    if (!listingChanged && !foldersChanged && !loaded)
        return;
    ++m_showGeneration;
    if (listingChanged) {
        m_replaced = {m_items.constData(), m_items.size(), measured && compared->sameRows,
                      measured && (compared->sameRows || compared->sameEntries),
                      measured && compared->noneAdded};
        m_items = std::move(sorted);
    }
    m_parts.outline.setTopLevel(m_items);
    m_parts.selection.prune(true);
    announceItems();
}

// Tells the views; what the items replaced is known only while they hear it.
void BrowserListing::announceItems()
{
    Q_EMIT itemsChanged();
    m_replaced = {};
}

// Sorts a large listing of the folder in the browser's order off the main thread, then
// shows it, unless other items were shown or asked for meanwhile.
void BrowserListing::showSorted(const QList<Core::FileItem> &items, bool foldersChanged,
                                bool permutesShown)
{
    struct Sorting
    {
        QList<Core::FileItem> items;
        ListingComparison comparison;
    };
    auto sorting = std::make_shared<Sorting>(Sorting{items, {m_items}});
    sorting->comparison.sameEntries = permutesShown;
    const Core::FileSortOrder order = m_sortOrder;
    m_services.runInBackground(
        this,
        [sorting, order] {
            Core::sortFileItems(sorting->items, order);
            sorting->comparison.compare(sorting->items);
        },
        [this, sorting, order, foldersChanged, generation = ++m_showGeneration]() mutable {
            if (generation == m_showGeneration && order == m_sortOrder)
                showItems(sorting->items, order, foldersChanged, &sorting->comparison);
            // What it held may be the last hold on the list shown before.
            Core::releaseInBackground(std::move(sorting));
        });
}

// Columns and open folders take the reload's listings of them; each announces nothing
// by itself, so one reload that changed several shows one change.
bool BrowserListing::applyFolderListings(const Listing &listing)
{
    const bool columnsChangedNow = m_parts.columns.apply(listing.columns);
    const bool childrenChanged = m_parts.outline.children().apply(listing.children);
    if (columnsChangedNow)
        Q_EMIT columnsChanged();
    m_parts.columns.forgetReplaced();
    m_parts.outline.children().forgetReplaced();
    return childrenChanged;
}

void BrowserListing::setSortOrder(const Core::FileSortOrder &order)
{
    m_sortOrder = order;
    applySortDefaults();
    Core::FileSortOrderStore::save(m_sortOrder, *m_services.defaults);
    m_parts.search.resort(m_sortOrder);
    resortAll();
    Q_EMIT sortOrderChanged();
}

// The first click on a column sorts names and kinds from A and dates and sizes from
// the newest and largest; later clicks on the same column toggle as the header says.
void BrowserListing::applySortDefaults()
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

void BrowserListing::resortAll()
{
    const bool later = m_items.size() >= sortOffMainThreadFrom;
    if (later) {
        showSorted(m_items, false, true);
    } else {
        ++m_showGeneration;
        QList<Core::FileItem> sorted = m_items;
        Core::sortFileItems(sorted, m_sortOrder);
        m_replaced = {m_items.constData(), m_items.size(), false, true, true};
        m_items = std::move(sorted);
    }
    m_parts.outline.resort();
    m_parts.outline.setTopLevel(m_items);
    m_parts.columns.resort();
    announceItems();
    Q_EMIT columnsChanged();
}

} // namespace Browser
