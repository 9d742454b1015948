#include "core/file_sort_order.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>
#include <QMutex>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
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
    // The records move into their places: no reference counts are touched.
    QList<FileItem> sorted;
    sorted.reserve(items.size());
    FileItem *from = items.data();
    for (qsizetype index : order)
        sorted.append(std::move(from[index]));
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

QCollator nameCollator()
{
    QCollator collator{collationLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    collator.setIgnorePunctuation(false);
    return collator;
}

// The collator's order for names of ASCII characters, had without asking it for every
// name: asking costs a microsecond a name and held up large listings. Each character
// has a rank (its place among the single characters in the collator's order; letters
// of either case share one), control characters have none and count for nothing, and
// a run of digits stands for its number (leading zeros dropped), ranked where the
// digits are. A name's key is those ranks as bytes, a number as its rank, the count of
// its digits and the digits, so that comparing keys byte by byte orders as the
// collator does. The ranks are taken from the collator itself, and a locale whose
// collator treats letter pairs as one letter (as some languages do with "ch") is
// caught by comparing every pair of letters once, and then sorted by the collator.
class AsciiNameKeys
{
public:
    static const AsciiNameKeys *forLocale(const QLocale &locale)
    {
        static QMutex mutex;
        static QHash<QString, std::shared_ptr<const AsciiNameKeys>> byLocale;
        const QMutexLocker lock(&mutex);
        auto found = byLocale.constFind(locale.name());
        if (found == byLocale.cend()) {
            auto keys = std::make_shared<AsciiNameKeys>();
            found = byLocale.insert(locale.name(), keys->build() ? keys : nullptr);
        }
        return found->get();
    }

    // Appends the name's key; false when the name holds anything this order cannot
    // stand in for (what was appended is then of no use).
    bool keyOf(QStringView name, std::string &key) const
    {
        for (qsizetype i = 0; i < name.size();) {
            const char16_t c = name[i].unicode();
            if (c >= 0x80)
                return false;
            if (c >= u'0' && c <= u'9') {
                qsizetype end = i;
                while (end < name.size() && name[end] >= u'0' && name[end] <= u'9')
                    ++end;
                qsizetype first = i;
                while (first < end && name[first] == u'0')
                    ++first;
                if (end - first > maxDigits)
                    return false;
                key.push_back(char(m_digitRank));
                key.push_back(char(end - first));
                for (qsizetype d = first; d < end; ++d)
                    key.push_back(char(name[d].unicode()));
                i = end;
                continue;
            }
            if (m_rank[c] != 0)
                key.push_back(char(m_rank[c]));
            ++i;
        }
        return true;
    }

private:
    // The collator reads longer runs of digits as several numbers.
    static constexpr qsizetype maxDigits = 200;

    bool build()
    {
        const QCollator collator = nameCollator();
        QList<QChar> printable;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            printable.append(QChar(c));
        std::stable_sort(printable.begin(), printable.end(), [&](QChar a, QChar b) {
            return collator.compare(QStringView(&a, 1), QStringView(&b, 1)) < 0;
        });
        quint8 rank = 1;
        for (qsizetype i = 0; i < printable.size(); ++i) {
            if (i > 0 && collator.compare(QStringView(&printable[i - 1], 1),
                                          QStringView(&printable[i], 1)) != 0)
                ++rank;
            m_rank[printable[i].unicode()] = rank;
        }
        m_digitRank = m_rank[u'0'];
        // Every digit must rank together, with nothing else among them.
        for (char16_t c = 0x20; c < 0x7F; ++c) {
            const bool digit = c >= u'0' && c <= u'9';
            if (digit != (m_rank[c] >= m_rank[u'0'] && m_rank[c] <= m_rank[u'9']))
                return false;
        }
        return agreesOnLetterPairs(collator);
    }

    bool agreesOnLetterPairs(const QCollator &collator) const
    {
        QStringList pairs;
        for (char16_t a = u'a'; a <= u'z'; ++a)
            for (char16_t b = u'a'; b <= u'z'; ++b)
                pairs.append(QString(QChar(a)) + QChar(b) + QLatin1Char('x'));
        std::sort(pairs.begin(), pairs.end(),
                  [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        std::string previous;
        std::string current;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            current.clear();
            keyOf(pairs[i], current);
            if (i > 0) {
                const int expected = collator.compare(pairs[i - 1], pairs[i]);
                const int actual = previous.compare(current);
                if ((expected < 0) != (actual < 0) || (expected == 0) != (actual == 0))
                    return false;
            }
            std::swap(previous, current);
        }
        return true;
    }

    std::array<quint8, 128> m_rank{};
    quint8 m_digitRank = 0;
};

// A name's key, compared by its first eight bytes as one number before the rest. A
// shorter key reads as padded with zero bytes, which sort first as the end of a key
// does: a zero byte inside a key only follows the rank of digits, where no key ends.
struct AsciiKey
{
    quint64 head = 0;
    std::string_view whole;

    bool operator<(const AsciiKey &other) const
    {
        return head != other.head ? head < other.head : whole < other.whole;
    }
};

// Sorts by name keys when every name has one, and says whether it could. The keys lie
// end to end in one buffer.
bool sortByAsciiKeys(QList<FileItem> &items, bool ascending)
{
    const AsciiNameKeys *keys = AsciiNameKeys::forLocale(collationLocale());
    if (!keys)
        return false;
    std::string buffer;
    buffer.reserve(size_t(items.size()) * 24);
    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(size_t(items.size()));
    for (const FileItem &item : std::as_const(items)) {
        const size_t at = buffer.size();
        if (!keys->keyOf(item.nameView(), buffer))
            return false;
        spans.emplace_back(at, buffer.size() - at);
    }
    std::vector<AsciiKey> sortKeys;
    sortKeys.reserve(spans.size());
    for (const auto &[at, length] : spans) {
        AsciiKey key{0, std::string_view(buffer.data() + at, length)};
        for (size_t i = 0; i < 8; ++i)
            key.head = (key.head << 8) | (i < length ? quint8(buffer[at + i]) : 0);
        sortKeys.push_back(key);
    }
    sortByKey(items, std::move(sortKeys), std::less<AsciiKey>(), ascending);
    return true;
}

void sortByName(QList<FileItem> &items, bool ascending)
{
    if (sortByAsciiKeys(items, ascending))
        return;
    const QCollator collator = nameCollator();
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
