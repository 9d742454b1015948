/*
 * Finds a record's row in a listing by its path. It builds an open-addressing table of row numbers
 * once, from the records' path hashes, and probes it linearly. The table stores rows only, so each
 * lookup must be given the same list it was built from, and a stored row past that list's end is
 * skipped. scan and scanFor use no table and read every record instead.
 */
#include "core/file_item_index.h"

#include <QMultiHash>

#include <algorithm>
#include <bit>

namespace Core {

FileItemIndex::FileItemIndex(const QList<FileItem> &items)
{
    // At most half the slots are used, so a probe ends after a few steps.
    m_slots.assign(std::bit_ceil(size_t(items.size()) * 2 + 2), 0);
    const size_t mask = m_slots.size() - 1;
    for (qsizetype row = 0; row < items.size(); ++row) {
        size_t slot = items.at(row).pathHash() & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        // Slots store the row plus one, because zero marks a free slot.
        m_slots[slot] = qint32(row + 1);
    }
}

qsizetype FileItemIndex::rowOf(const QList<FileItem> &items, QStringView path) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    // Rows of one path were put in row order along its probe, so the first found is the
    // first row.
    for (size_t slot = FileItem::pathHash(path) & mask; m_slots[slot] != 0;
         slot = (slot + 1) & mask) {
        const qsizetype row = m_slots[slot] - 1;
        // Records whose hash collides are passed over by hasPath. The bound check skips rows that
        // the list no longer has.
        if (row < items.size() && items.at(row).hasPath(path))
            return row;
    }
    return -1;
}

qsizetype FileItemIndex::rowOf(const QList<FileItem> &items, const FileItem &item) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = item.pathHash() & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const qsizetype row = m_slots[slot] - 1;
        // This is the same probe as the path lookup, but it compares two records with hasSamePath.
        if (row < items.size() && items.at(row).hasSamePath(item))
            return row;
    }
    return -1;
}

qsizetype FileItemIndex::scan(const QList<FileItem> &items, QStringView path)
{
    // Linear in the list's length; it gives the first matching row.
    for (qsizetype row = 0; row < items.size(); ++row)
        if (items.at(row).hasPath(path))
            return row;
    return -1;
}

QList<qsizetype> FileItemIndex::scanFor(const QList<FileItem> &items, const QSet<QString> &paths)
{
    QList<qsizetype> rows;
    if (paths.isEmpty())
        return rows;
    // Several wanted paths may share a hash, so every path under a record's hash is tried. The
    // pointers refer to the set's own strings.
    QMultiHash<size_t, const QString *> wanted;
    wanted.reserve(paths.size());
    for (const QString &path : paths)
        wanted.insert(FileItem::pathHash(path), &path);
    for (qsizetype row = 0; row < items.size(); ++row) {
        const FileItem &item = items.at(row);
        const size_t hash = item.pathHash();
        // Entries with one key lie together from constFind onward, so the loop stops at the first
        // other key.
        for (auto it = wanted.constFind(hash); it != wanted.cend() && it.key() == hash; ++it)
            if (item.hasPath(**it)) {
                rows.append(row);
                // Stops at the first match, so each row is added at most once and rows come out in
                // ascending order.
                break;
            }
    }
    return rows;
}

QList<qsizetype> FileItemIndex::rowsOf(const QList<FileItem> &items,
                                       const QSet<QString> &paths) const
{
    QList<qsizetype> rows;
    rows.reserve(paths.size());
    // Paths that are not found are dropped. Two paths matching one record collapse to one row
    // after the sort and unique below.
    for (const QString &path : paths)
        if (const qsizetype row = rowOf(items, path); row >= 0)
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace Core
