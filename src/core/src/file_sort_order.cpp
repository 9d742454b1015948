#include "core/file_sort_order.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace Core {
namespace {

// Sorts by a key computed once per item, then applies the permutation: comparisons
// stay cheap even for keys as costly as collation keys.
template <typename Key, typename Less>
void sortByKey(QList<FileItem> &items, std::vector<Key> keys, Less less, bool ascending)
{
    std::vector<qsizetype> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), 0);
    if (ascending)
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return less(keys[size_t(a)], keys[size_t(b)]);
        });
    else
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return less(keys[size_t(b)], keys[size_t(a)]);
        });
    QList<FileItem> sorted;
    sorted.reserve(items.size());
    for (qsizetype index : order)
        sorted.append(std::as_const(items)[index]);
    items = std::move(sorted);
}

template <typename Key, typename Extract>
std::vector<Key> keysOf(const QList<FileItem> &items, Extract extract)
{
    std::vector<Key> keys;
    keys.reserve(size_t(items.size()));
    for (const FileItem &item : items)
        keys.push_back(extract(item));
    return keys;
}

// The collation of the interface locale. The C locale collates by code units alone
// (no numeric runs, case matters), so it gives way to the locale-neutral English rules.
QLocale collationLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

void sortByName(QList<FileItem> &items, bool ascending)
{
    QCollator collator{collationLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    collator.setIgnorePunctuation(false);
    auto keys = keysOf<QCollatorSortKey>(
        items, [&](const FileItem &item) { return collator.sortKey(item.name()); });
    sortByKey(
        items, std::move(keys),
        [](const QCollatorSortKey &a, const QCollatorSortKey &b) { return a.compare(b) < 0; },
        ascending);
}

} // namespace

void sortFileItems(QList<FileItem> &items, const FileSortComparator &comparator)
{
    const auto less = [](const auto &a, const auto &b) { return a < b; };
    switch (comparator.column) {
    case FileSortColumn::Name:
        sortByName(items, comparator.ascending);
        break;
    case FileSortColumn::Modified:
        sortByKey(items,
                  keysOf<qint64>(items, [](const FileItem &i) { return i.modifiedForSort(); }),
                  less, comparator.ascending);
        break;
    case FileSortColumn::Created:
        sortByKey(items,
                  keysOf<qint64>(items, [](const FileItem &i) { return i.createdForSort(); }), less,
                  comparator.ascending);
        break;
    case FileSortColumn::Size:
        sortByKey(items, keysOf<qint64>(items, [](const FileItem &i) { return i.sizeForSort(); }),
                  less, comparator.ascending);
        break;
    case FileSortColumn::Kind:
        sortByKey(items, keysOf<QString>(items, [](const FileItem &i) { return i.kindForSort(); }),
                  less, comparator.ascending);
        break;
    }
}

void sortFileItems(QList<FileItem> &items, const FileSortOrder &order)
{
    if (!order.isEmpty())
        sortFileItems(items, order.first());
}

} // namespace Core
