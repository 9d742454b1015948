#include "browser/folder_listings.h"

#include "core/file_list_cache.h"

#include <memory>

namespace Browser {

QList<Core::FileItem> sortedListing(QList<Core::FileItem> byName, const Core::FileSortOrder &order)
{
    if (order != Core::FileSortOrder{Core::FileSortComparator{}})
        Core::sortFileItems(byName, order);
    return byName;
}

FolderListings::FolderListings(Services services, CacheRefresh refresh, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_refresh(refresh)
{
    Q_ASSERT(m_services.cache && m_services.lister && m_services.runInBackground &&
             m_services.showHidden && m_services.sortOrder);
}

const QList<Core::FileItem> *FolderListings::find(const QString &folder) const
{
    const auto found = m_entries.constFind(folder);
    return found == m_entries.cend() ? nullptr : &found->items;
}

QList<Core::FileItem> FolderListings::sorted(QList<Core::FileItem> items) const
{
    Core::sortFileItems(items, m_services.sortOrder());
    return items;
}

// A folder listed before shows its cached listing at once and is listed again in the
// background; a folder never listed is read here, so it never shows up empty first.
void FolderListings::load(const QString &folder)
{
    if (m_entries.contains(folder))
        return;
    const bool hidden = m_services.showHidden();
    if (auto cached = m_services.cache->items(folder, hidden)) {
        // The cached listing's age is unknown here, so any fresh listing replaces it.
        m_entries.insert(
            folder, Entry{sortedListing(std::move(*cached), m_services.sortOrder()), 0, hidden});
        refreshInBackground(folder);
    } else {
        const quint64 startedAt = m_services.cache->startListing();
        const QList<Core::FileItem> listed = m_services.lister(folder, hidden, {});
        m_services.cache->store(listed, folder, hidden, startedAt);
        m_entries.insert(folder,
                         Entry{sortedListing(listed, m_services.sortOrder()), startedAt, hidden});
    }
    Q_EMIT changed();
}

void FolderListings::refreshInBackground(const QString &folder)
{
    const bool hidden = m_services.showHidden();
    const Core::FileSortOrder order = m_services.sortOrder();
    const quint64 startedAt = m_services.cache->startListing();
    auto listed = std::make_shared<QList<Core::FileItem>>();
    auto sortedList = std::make_shared<QList<Core::FileItem>>();
    m_services.runInBackground(
        this,
        [lister = m_services.lister, folder, hidden, order, listed, sortedList] {
            *listed = lister(folder, hidden, {});
            *sortedList = sortedListing(*listed, order);
        },
        [this, folder, hidden, order, startedAt, listed, sortedList] {
            m_services.cache->store(*listed, folder, hidden, startedAt);
            if (take(folder, *sortedList, startedAt, hidden, order))
                Q_EMIT changed();
        });
}

// Only a folder still shown takes a listing, only one made with the hidden-files
// setting now in force, and only one that started after what the entry holds.
bool FolderListings::take(const QString &folder, const QList<Core::FileItem> &items,
                          quint64 startedAt, bool hidden, const Core::FileSortOrder &sortedIn)
{
    const auto found = m_entries.find(folder);
    if (found == m_entries.end() || hidden != m_services.showHidden() ||
        startedAt < found->startedAt)
        return false;
    QList<Core::FileItem> fresh = sortedIn == m_services.sortOrder() ? items : sorted(items);
    found->startedAt = startedAt;
    found->showHidden = hidden;
    if (fresh == found->items)
        return false;
    found->items = std::move(fresh);
    return true;
}

void FolderListings::clear()
{
    m_entries.clear();
}

void FolderListings::resort()
{
    const Core::FileSortOrder order = m_services.sortOrder();
    for (Entry &entry : m_entries)
        Core::sortFileItems(entry.items, order);
}

FolderListings::Batch FolderListings::listAll(const Lister &lister, const QStringList &folders,
                                              bool hidden, quint64 startedAt,
                                              const Core::FileSortOrder &order)
{
    Batch batch;
    batch.startedAt = startedAt;
    batch.showHidden = hidden;
    batch.sortOrder = order;
    for (const QString &folder : folders) {
        const QList<Core::FileItem> items = lister(folder, hidden, {});
        batch.byName.insert(folder, items);
        batch.listings.insert(folder, sortedListing(items, order));
    }
    return batch;
}

void FolderListings::refreshCache(const Batch &batch) const
{
    if (m_refresh != CacheRefresh::Store)
        return;
    for (auto it = batch.byName.cbegin(); it != batch.byName.cend(); ++it)
        m_services.cache->store(it.value(), it.key(), batch.showHidden, batch.startedAt);
}

bool FolderListings::apply(const Batch &batch)
{
    bool changedAny = false;
    for (auto it = batch.listings.cbegin(); it != batch.listings.cend(); ++it)
        changedAny |=
            take(it.key(), it.value(), batch.startedAt, batch.showHidden, batch.sortOrder);
    return changedAny;
}

} // namespace Browser
