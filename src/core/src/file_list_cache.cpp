/*
 * Keeps folder listings keyed by folder and hidden-files setting. Each entry carries a use tick
 * and the time its read started. A store whose read started before the kept entry's is refused.
 * Beyond capacity, the least recently used entries are dropped. Dropped or replaced listings of
 * 20000 records or more go to releaseInBackground, so the caller does not free them itself.
 */
#include "core/file_list_cache.h"

#include "core/background_pool.h"
#include "core/url_path.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Core {

namespace {

// Listings this long are let go of on a worker when the cache drops them.
constexpr qsizetype releaseInBackgroundFrom = 20000;

} // namespace

QString FileListCache::key(const QString &folder, bool showHidden)
{
    // "0|" or "1|" leads the key, so one folder has separate entries with and without hidden
    // files, and standardizing lets different spellings of a folder share an entry.
    return (showHidden ? QStringLiteral("1|") : QStringLiteral("0|")) +
           UrlPath::standardized(folder);
}

std::optional<QList<FileItem>> FileListCache::items(const QString &folder, bool showHidden)
{
    const auto found = m_entries.find(key(folder, showHidden));
    if (found == m_entries.end())
        return std::nullopt;
    found->lastUsed = ++m_tick;
    return found->items;
}

bool FileListCache::store(const QList<FileItem> &items, const QString &folder, bool showHidden,
                          quint64 startedAt)
{
    const QString k = key(folder, showHidden);
    const auto found = m_entries.constFind(k);
    // An equal start time still replaces the kept listing.
    if (found != m_entries.cend() && found->startedAt > startedAt)
        return false;
    // The listing replaced may be the last hold on a million records.
    if (const auto replaced = m_entries.find(k);
        replaced != m_entries.end() && replaced->items.size() >= releaseInBackgroundFrom)
        releaseInBackground(std::exchange(replaced->items, {}));
    m_entries.insert(k, Entry{items, ++m_tick, startedAt});
    evictBeyondCapacity();
    return true;
}

void FileListCache::evictBeyondCapacity()
{
    if (m_entries.size() <= capacity)
        return;
    std::vector<std::pair<qint64, QString>> byUse;
    byUse.reserve(size_t(m_entries.size()));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byUse.emplace_back(it->lastUsed, it.key());
    // Ticks only grow, so sorting by lastUsed puts the least recently used keys first.
    std::sort(byUse.begin(), byUse.end());
    const qsizetype excess = m_entries.size() - capacity;
    for (qsizetype i = 0; i < excess; ++i) {
        QList<FileItem> evicted = m_entries.take(byUse[size_t(i)].second).items;
        if (evicted.size() >= releaseInBackgroundFrom)
            releaseInBackground(std::move(evicted));
    }
}

} // namespace Core
