#include "diff_path_order.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Tools {

namespace {

struct CollatorClose
{
    void operator()(UCollator *collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorClose>;

Collator pathCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open("", &status));
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    // The second strength tells accents apart but not letter case.
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

QByteArray sortKey(const UCollator *collator, const QString &text)
{
    const auto *chars = reinterpret_cast<const UChar *>(text.utf16());
    QByteArray key(64, Qt::Uninitialized);
    int32_t length = ucol_getSortKey(collator, chars, int32_t(text.size()),
                                     reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = ucol_getSortKey(collator, chars, int32_t(text.size()),
                                 reinterpret_cast<uint8_t *>(key.data()), length);
    }
    key.resize(std::max(length, 0));
    return key;
}

} // namespace

void sortByPath(QList<FolderDiffEntry> &rows)
{
    const Collator collator = pathCollator();
    std::vector<std::pair<QByteArray, qsizetype>> keyed;
    keyed.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keyed.emplace_back(collator ? sortKey(collator.get(), rows[i].relativePath) : QByteArray(),
                           i);
    std::sort(keyed.begin(), keyed.end(), [&rows](const auto &a, const auto &b) {
        if (const int order = a.first.compare(b.first); order != 0)
            return order < 0;
        return rows[a.second].relativePath < rows[b.second].relativePath;
    });
    QList<FolderDiffEntry> sorted;
    sorted.reserve(rows.size());
    for (const auto &entry : keyed)
        sorted.append(std::move(rows[entry.second]));
    rows = std::move(sorted);
}

} // namespace Tools
