/*
 * Orders folder rows by relativePath with an ICU root collator set to numeric collation and
 * secondary strength. SortKeys computes every row's sort key once, and an index vector is sorted
 * by comparing those keys bytewise, with QString comparison as the tie-break. The rows are then
 * moved into their new order in one pass. When the collator cannot be opened, every key is empty
 * and QString comparison alone decides the order.
 */
#include "diff_path_order.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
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
    // Numeric collation orders runs of digits by value: "file2" sorts before "file10".
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    // The second strength tells accents apart but not letter case.
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

// The sort keys of every row, one after another in one buffer: one allocation for all
// rather than one a row.
class SortKeys
{
public:
    SortKeys(const UCollator *collator, const QList<FolderDiffEntry> &rows)
    {
        m_ends.reserve(size_t(rows.size()));
        // 48 bytes a row is only a first guess; the loop below grows the buffer whenever a key
        // does not fit.
        m_bytes.resize(size_t(rows.size()) * 48);
        for (const FolderDiffEntry &row : rows) {
            const QString &text = row.relativePath;
            const auto *chars = reinterpret_cast<const UChar *>(text.utf16());
            const size_t at = m_ends.empty() ? 0 : m_ends.back();
            int32_t length = 0;
            // ucol_getSortKey reports the full key length even when the room was too small; the
            // buffer then grows to double or to what the key needs, and the key is written again
            // at the same offset.
            while (collator) {
                const size_t room = m_bytes.size() - at;
                length = ucol_getSortKey(collator, chars, int32_t(text.size()), m_bytes.data() + at,
                                         int32_t(std::min<size_t>(room, INT32_MAX)));
                if (size_t(length) <= room)
                    break;
                m_bytes.resize(std::max(m_bytes.size() * 2, at + size_t(length)));
            }
            // Only end offsets are kept: a row's key begins where the previous one ends, and a
            // failed call (negative length) leaves an empty key.
            m_ends.push_back(at + size_t(std::max(length, 0)));
        }
    }

    std::string_view key(qsizetype row) const
    {
        const size_t start = row == 0 ? 0 : m_ends[size_t(row - 1)];
        // string_view comparison treats the bytes as unsigned, which is how sort keys are meant to
        // be ordered.
        return {reinterpret_cast<const char *>(m_bytes.data()) + start,
                m_ends[size_t(row)] - start};
    }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_ends;
};

} // namespace

void sortByPath(QList<FolderDiffEntry> &rows)
{
    const Collator collator = pathCollator();
    const SortKeys keys(collator.get(), rows);
    // Sorting indices lets the comparator look keys up by each row's original position; the rows
    // themselves move only once, after the sort.
    std::vector<qsizetype> order(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&rows, &keys](qsizetype a, qsizetype b) {
        if (const int c = keys.key(a).compare(keys.key(b)); c != 0)
            return c < 0;
        // Paths that collate equal, such as "Readme" and "README", still get a fixed order.
        return rows[a].relativePath < rows[b].relativePath;
    });
    QList<FolderDiffEntry> sorted;
    sorted.reserve(rows.size());
    for (const qsizetype i : order)
        sorted.append(std::move(rows[i]));
    rows = std::move(sorted);
}

} // namespace Tools
