/*
 * Keeps one shown listing per loaded folder and keeps it fresh. load shows a cached listing at
 * once and starts a background read; that read stores its result in the cache and offers its
 * sorted listing to take on the main thread. take is the one gate for every listing, whether from
 * a refresh, a background sort or a batch from listAll and apply. It checks that the folder is
 * still loaded, that the hidden-files setting still holds, and the cache's start stamp, and it
 * re-sorts when the order has changed. A ListingComparison made off the main thread lets take skip
 * a full equality check, and m_replaced lets keepsRowsOf recognise the list a same-rows update
 * replaced.
 */
#include "browser/folder_listings.h"

#include "core/file_item_index.h"
#include "core/file_list_cache.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace Browser {

QList<Core::FileItem> sortedListing(QList<Core::FileItem> byName, const Core::FileSortOrder &order)
{
    // Listings arrive in name order, so the default comparator needs no sort.
    if (!isNameOrder(order))
        Core::sortFileItems(byName, order);
    return byName;
}

bool isNameOrder(const Core::FileSortOrder &order)
{
    return order == Core::FileSortOrder{Core::FileSortComparator{}};
}

void ListingComparison::compare(const QList<Core::FileItem> &made)
{
    // sameRows needs the same count and the same path at every row. equal also needs the items to
    // compare equal, so a file whose size changed under the same path gives sameRows but not
    // equal.
    sameRows = shown.size() == made.size() &&
               std::equal(shown.cbegin(), shown.cend(), made.cbegin(),
                          [](const Core::FileItem &x, const Core::FileItem &y) {
                              return x.hasSamePath(y);
                          });
    equal = sameRows && shown == made;
    // A sameEntries that is already true also counts as nothing added.
    noneAdded = sameRows || sameEntries;
    // Only a listing no longer than the shown one can be a subset of it. Each made item is looked
    // up in an index of shown: with shown [a,b,c], made [c,a] leaves noneAdded true and made [a,d]
    // makes it false.
    if (!noneAdded && made.size() <= shown.size()) {
        const Core::FileItemIndex index(shown);
        noneAdded = std::all_of(made.cbegin(), made.cend(), [&](const Core::FileItem &item) {
            return index.rowOf(shown, item) >= 0;
        });
    }
}

bool ListingComparison::isAbout(const QList<Core::FileItem> &current) const
{
    // Identity by shared data pointer and size, not content: a list the entry has since replaced,
    // or detached by sorting, fails.
    return shown.constData() == current.constData() && shown.size() == current.size();
}

FolderListings::FolderListings(Services services, CacheRefresh refresh, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_refresh(refresh)
{
    // These five services are required; readDisk and whenDiskHasRoom are optional and checked
    // where they are used.
    Q_ASSERT(m_services.cache && m_services.lister && m_services.runInBackground &&
             m_services.showHidden && m_services.sortOrder);
}

const QList<Core::FileItem> *FolderListings::find(const QString &folder) const
{
    const auto found = m_entries.constFind(folder);
    // The pointer points into m_entries and goes stale on any later insert or clear.
    return found == m_entries.cend() ? nullptr : &found->items;
}

// A folder listed before shows its cached listing at once (once sorted, for a large one
// in another order than its names') and is listed again in the background; a folder
// never listed shows empty until its listing is in.
void FolderListings::load(const QString &folder)
{
    // A folder already loaded is left alone; later listings come through refreshInBackground or
    // apply.
    if (m_entries.contains(folder))
        return;
    const bool hidden = m_services.showHidden();
    const Core::FileSortOrder order = m_services.sortOrder();
    auto cached = m_services.cache->items(folder, hidden);
    // For example, a large cached listing in date order leaves the entry empty until the
    // background sort fills it, while a smaller one is sorted here.
    const bool sortCached =
        cached && cached->size() >= sortOffMainThreadFrom && !isNameOrder(order);
    // The cached listing's age is unknown here, so any fresh listing replaces it.
    m_entries.insert(folder, Entry{cached && !sortCached ? sortedListing(std::move(*cached), order)
                                                         : QList<Core::FileItem>(),
                                   0, hidden});
    if (sortCached)
        sortInBackground(folder, *cached, 0, hidden);
    // The entry is inserted first so that the refresh captures, as comparison.shown, what the
    // folder displays.
    refreshInBackground(folder);
    Q_EMIT changed();
}

void FolderListings::refreshInBackground(const QString &folder)
{
    const bool hidden = m_services.showHidden();
    const Core::FileSortOrder order = m_services.sortOrder();
    // The stamp is taken before the read, so a listing started earlier than one already taken
    // loses in take.
    const quint64 startedAt = m_services.cache->startListing();
    struct Refresh
    {
        QList<Core::FileItem> listed;
        QList<Core::FileItem> sorted;
        ListingComparison comparison;
    };
    // Shared by the worker and done callbacks, so the listing, its sorted form and the comparison
    // outlive this call.
    auto refresh = std::make_shared<Refresh>();
    refresh->comparison.shown = m_entries.value(folder).items;
    // Without readDisk, every read is accepted and handed to runInBackground, so the refusal
    // callback never runs.
    const DiskRunner read = m_services.readDisk
                                ? m_services.readDisk
                                : [run = m_services.runInBackground](
                                      const QString &, QObject *context, std::function<void()> work,
                                      std::function<void()> done, std::function<void()>) {
                                      run(context, std::move(work), std::move(done));
                                      return true;
                                  };
    const bool asked = read(
        folder, this,
        [lister = m_services.lister, folder, hidden, order, refresh] {
            // Listing, sorting and comparing all run on the worker; the main thread only stores
            // and takes.
            refresh->listed = lister(folder, hidden, {});
            refresh->sorted = sortedListing(refresh->listed, order);
            refresh->comparison.compare(refresh->sorted);
        },
        [this, folder, hidden, order, startedAt, refresh]() mutable {
            // The cache gets the name-ordered listing even when take turns the listing away.
            m_services.cache->store(refresh->listed, folder, hidden, startedAt);
            if (take(folder, refresh->sorted, startedAt, hidden, order, &refresh->comparison))
                Q_EMIT changed();
            forgetReplaced();
            const qsizetype shownBefore = refresh->comparison.shown.size();
            letGo(std::move(refresh), shownBefore);
        },
        [this, folder] { refreshRefused(folder); });
    // A read refused at once takes the same path as one refused later.
    if (!asked)
        refreshRefused(folder);
}

// Refused when the folder's disk has too much work waiting: the folder keeps what it
// shows (nothing, for a folder never listed) and is listed again once the disk answers.
void FolderListings::refreshRefused(const QString &folder)
{
    // Without whenDiskHasRoom a refused folder simply keeps its listing. m_refused keeps at most
    // one waiting callback per folder, so repeated refusals do not stack.
    if (!m_services.whenDiskHasRoom || m_refused.contains(folder))
        return;
    m_refused.insert(folder);
    m_services.whenDiskHasRoom(folder, this, [this, folder] {
        m_refused.remove(folder);
        // A folder cleared while waiting is not listed again.
        if (m_entries.contains(folder))
            refreshInBackground(folder);
    });
}

void FolderListings::sortInBackground(const QString &folder, const QList<Core::FileItem> &items,
                                      quint64 startedAt, bool hidden)
{
    // The items are copied into shared state, so the entry may change during the sort. The
    // comparison is made against the entry's list as it was when the sort started.
    auto sorting = std::make_shared<std::pair<QList<Core::FileItem>, ListingComparison>>(
        items, ListingComparison{m_entries.value(folder).items});
    const Core::FileSortOrder order = m_services.sortOrder();
    m_services.runInBackground(
        this,
        [sorting, order] {
            Core::sortFileItems(sorting->first, order);
            sorting->second.compare(sorting->first);
        },
        [this, folder, hidden, order, startedAt, sorting]() mutable {
            // The order captured at the start goes to take; if the order changed meanwhile and the
            // list is still large, take starts yet another sort.
            if (take(folder, sorting->first, startedAt, hidden, order, &sorting->second))
                Q_EMIT changed();
            forgetReplaced();
            const qsizetype shownBefore = sorting->second.shown.size();
            letGo(std::move(sorting), shownBefore);
        });
}

// Only a folder still shown takes a listing, only one made with the hidden-files
// setting now in force, and only one that started after what the entry holds. A large
// listing sorted in an order no longer in force is sorted again off the main thread
// first, and one not compared with what the folder shows now is taken as changed.
bool FolderListings::take(const QString &folder, const QList<Core::FileItem> &items,
                          quint64 startedAt, bool hidden, const Core::FileSortOrder &sortedIn,
                          const ListingComparison *compared)
{
    const auto found = m_entries.find(folder);
    // An equal stamp is accepted, so a background sort of a listing already taken can replace it.
    if (found == m_entries.end() || hidden != m_services.showHidden() ||
        startedAt < found->startedAt)
        return false;
    const Core::FileSortOrder order = m_services.sortOrder();
    const bool large = items.size() >= sortOffMainThreadFrom;
    // For example, the order was switched while the read ran: a large listing goes back off the
    // main thread, and a small one is re-sorted just below.
    if (sortedIn != order && large) {
        sortInBackground(folder, items, startedAt, hidden);
        return false;
    }
    QList<Core::FileItem> fresh = items;
    if (sortedIn != order)
        Core::sortFileItems(fresh, order);
    found->startedAt = startedAt;
    found->showHidden = hidden;
    // A comparison can stand in for equality only when it was made in the current order, against
    // the very list the entry holds.
    const bool measured = sortedIn == order && compared && compared->isAbout(found->items);
    // Without a usable comparison, a large listing is taken as changed without an item-by-item
    // check, while a small one is compared in full.
    const bool unchanged = measured ? compared->equal : !large && fresh == found->items;
    if (unchanged)
        return false;
    // When only item details changed, the old list's identity is remembered so keepsRowsOf still
    // accepts views built on it.
    if (measured && compared->sameRows)
        m_replaced.insert(folder, {found->items.constData(), found->items.size()});
    found->items = std::move(fresh);
    return true;
}

bool FolderListings::keepsRowsOf(const QString &folder, const QList<Core::FileItem> &before) const
{
    const auto found = m_entries.constFind(folder);
    // True when before is the entry's current list, or the one last replaced by a listing with the
    // same rows.
    if (found != m_entries.cend() && found->items.constData() == before.constData() &&
        found->items.size() == before.size())
        return true;
    const auto replaced = m_replaced.constFind(folder);
    return replaced != m_replaced.cend() && replaced->data == before.constData() &&
           replaced->count == before.size();
}

void FolderListings::clear()
{
    m_entries.clear();
}

void FolderListings::resort()
{
    const Core::FileSortOrder order = m_services.sortOrder();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // Large listings are sorted from a copy off the main thread and return through take with
        // their stamp and setting. Small ones are sorted in place, and resort itself emits no
        // changed.
        if (it->items.size() >= sortOffMainThreadFrom)
            sortInBackground(it.key(), it->items, it->startedAt, it->showHidden);
        else
            Core::sortFileItems(it->items, order);
    }
}

QHash<QString, QList<Core::FileItem>> FolderListings::shown() const
{
    QHash<QString, QList<Core::FileItem>> shownNow;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        shownNow.insert(it.key(), it->items);
    return shownNow;
}

// Lists every folder with the given lister and records, per folder, the name-ordered listing for
// the cache, the sorted listing and its comparison. The body touches no member.
FolderListings::Batch FolderListings::listAll(const Lister &lister, const QStringList &folders,
                                              bool hidden, quint64 startedAt,
                                              const Core::FileSortOrder &order,
                                              const QHash<QString, QList<Core::FileItem>> &shown)
{
    Batch batch;
    batch.startedAt = startedAt;
    batch.showHidden = hidden;
    batch.sortOrder = order;
    for (const QString &folder : folders) {
        const QList<Core::FileItem> items = lister(folder, hidden, {});
        batch.byName.insert(folder, items);
        const QList<Core::FileItem> sorted = sortedListing(items, order);
        batch.listings.insert(folder, sorted);
        // A folder missing from shown is compared against an empty list.
        ListingComparison comparison{shown.value(folder)};
        comparison.compare(sorted);
        batch.comparisons.insert(folder, comparison);
    }
    return batch;
}

void FolderListings::refreshCache(const Batch &batch) const
{
    // With any other CacheRefresh value the batch is applied without writing the cache.
    if (m_refresh != CacheRefresh::Store)
        return;
    for (auto it = batch.byName.cbegin(); it != batch.byName.cend(); ++it)
        m_services.cache->store(it.value(), it.key(), batch.showHidden, batch.startedAt);
}

bool FolderListings::apply(const Batch &batch)
{
    bool changedAny = false;
    // Each folder passes through take on its own, so stale folders are dropped one by one and the
    // result says whether any was taken.
    for (auto it = batch.listings.cbegin(); it != batch.listings.cend(); ++it) {
        const auto compared = batch.comparisons.constFind(it.key());
        changedAny |= take(it.key(), it.value(), batch.startedAt, batch.showHidden, batch.sortOrder,
                           compared == batch.comparisons.cend() ? nullptr : &*compared);
    }
    return changedAny;
}

} // namespace Browser
