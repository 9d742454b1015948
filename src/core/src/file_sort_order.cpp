#include "core/file_sort_order.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Core {

// The collation of the interface locale. The C locale collates by code units alone
// (no numeric runs, case matters), so it gives way to the locale-neutral English rules.
static QLocale collationLocale()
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

namespace {

// Moves the records into the order of `order`, each of whose entries gives the place
// its record had with `placeOf` (a reference, which is overwritten): the records move
// along the cycles of the order within the list, so no second list is made and no
// reference counts are touched.
template <typename Order, typename Place>
void moveIntoOrder(QList<FileItem> &items, Order &order, Place placeOf)
{
    FileItem *const at = items.data();
    for (qsizetype start = 0; start < qsizetype(order.size()); ++start) {
        if (qsizetype(placeOf(order[size_t(start)])) == start)
            continue;
        FileItem held = std::move(at[start]);
        qsizetype to = start;
        for (;;) {
            auto &from = placeOf(order[size_t(to)]);
            const auto source = qsizetype(from);
            from = std::remove_reference_t<decltype(from)>(to); // this place is done
            if (source == start) {
                at[to] = std::move(held);
                break;
            }
            at[to] = std::move(at[source]);
            to = source;
        }
    }
}

// Sorts by a key computed once per item, then moves the records into their places:
// comparisons stay cheap even for keys as costly as collation keys. The keys are
// sorted together with the places they came from, so comparing reads them in a row;
// equal keys keep their earlier order. `compare` answers below, at or above zero.
template <typename Key, typename Compare>
void sortByKey(QList<FileItem> &items, std::vector<Key> keys, Compare compare, bool ascending)
{
    std::vector<std::pair<Key, qsizetype>> keyed;
    keyed.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keyed.emplace_back(std::move(keys[i]), qsizetype(i));
    std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        const int order = compare(a.first, b.first);
        if (order != 0)
            return ascending ? order < 0 : order > 0;
        return a.second < b.second;
    });
    moveIntoOrder(items, keyed, [](auto &entry) -> qsizetype & { return entry.second; });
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
    // The collator reads longer runs of digits as several numbers.
    static constexpr qsizetype maxDigits = 200;

    // The key of a name given as a run of characters. It stands before the calls below,
    // which reach it from inside a generic lambda: clang does not find it further down.
    template <typename Char> char *keyOf(const Char *at, const Char *const end, char *key) const
    {
        const auto isDigit = [](Char c) { return Char(c - Char('0')) < 10; };
        while (at < end) {
            const Char c = *at;
            if (c >= 0x80)
                return nullptr;
            if (isDigit(c)) {
                const Char *first = at;
                while (first < end && *first == Char('0'))
                    ++first;
                const Char *last = first;
                while (last < end && isDigit(*last))
                    ++last;
                if (last - first > maxDigits)
                    return nullptr;
                *key++ = char(m_digitRank);
                *key++ = char(last - first);
                for (const Char *digit = first; digit < last; ++digit)
                    *key++ = char(*digit);
                at = last;
                continue;
            }
            // Characters without a rank count for nothing: the byte written is
            // overwritten by the next.
            const quint8 rank = m_rank[c];
            *key = char(rank);
            key += rank != 0;
            ++at;
        }
        return key;
    }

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

    // The most bytes the key of a name of `length` characters takes: a single digit
    // takes three.
    static size_t maxKeyLength(qsizetype length) { return size_t(length) * 3; }

    // Writes the name's key from `key` on and gives its end, or null when the name holds
    // anything this order cannot stand in for. Room for maxKeyLength bytes is there.
    // The key of the name from its character `from` on, which must not cut a run of
    // digits.
    char *keyOf(QAnyStringView name, char *key, qsizetype from = 0) const
    {
        return name.visit([&](auto text) -> char * {
            if constexpr (std::is_same_v<decltype(text), QStringView>) {
                return keyOf(text.utf16() + from, text.utf16() + text.size(), key);
            } else {
                // Latin-1 or UTF-8 alike: a byte of either outside ASCII has no key here.
                const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
                return keyOf(bytes + from, bytes + text.size(), key);
            }
        });
    }

    bool keyOf(QAnyStringView name, std::string &key, qsizetype from = 0) const
    {
        key.resize(maxKeyLength(name.size() - from));
        char *end = keyOf(name, key.data(), from);
        key.resize(end ? size_t(end - key.data()) : 0);
        return end != nullptr;
    }

private:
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

char16_t characterAt(QAnyStringView text, qsizetype i)
{
    return text.visit([i](auto view) -> char16_t {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return view.utf16()[i];
        else
            return char16_t(reinterpret_cast<const unsigned char *>(view.data())[i]);
    });
}

bool isWide(QAnyStringView text)
{
    return text.visit([](auto view) { return std::is_same_v<decltype(view), QStringView>; });
}

// How many characters every name begins with alike, short of a run of digits that
// would be cut there: the keys of the names differ only in what follows, and a name
// has its key in pieces only where no run of digits is cut.
qsizetype sharedBeginning(const QList<FileItem> &items)
{
    if (items.isEmpty())
        return 0;
    const QAnyStringView first = items.front().nameView();
    qsizetype shared = first.size();
    for (const FileItem &item : items) {
        const QAnyStringView name = item.nameView();
        const qsizetype most = std::min(shared, name.size());
        if (!isWide(name) && !isWide(first)) {
            const auto *a = static_cast<const char *>(name.data());
            const auto *b = static_cast<const char *>(first.data());
            shared = std::mismatch(a, a + most, b).first - a;
        } else {
            qsizetype i = 0;
            while (i < most && characterAt(name, i) == characterAt(first, i))
                ++i;
            shared = i;
        }
        if (shared == 0)
            return 0;
    }
    while (shared > 0 && char16_t(characterAt(first, shared - 1) - u'0') < 10)
        --shared;
    return shared;
}

// Sorts by name keys when every name has one, and says whether it could. What every
// name begins with alike is left out (a folder's names often share a long beginning);
// each key is then sorted by its first eight bytes as a number, and only that number
// and the record's place move while sorting, so that the sort holds 12 bytes a record.
// The rest of the keys is made again only for the runs of names whose first eight
// bytes agree, and orders each run. A shorter key reads as padded with zero bytes,
// which sort first as the end of a key does: a zero byte inside a key only follows the
// rank of digits, where no key ends.
bool sortByAsciiKeys(QList<FileItem> &items, bool ascending)
{
    const AsciiNameKeys *keys = AsciiNameKeys::forLocale(collationLocale());
    if (!keys || items.size() > qsizetype(std::numeric_limits<quint32>::max()))
        return false;
    const qsizetype shared = sharedBeginning(items);
    // Eight bytes of a key from `from` on as one big-endian number, zeros past its end.
    const auto word = [](const char *key, size_t length, size_t from) {
        if (from + 8 <= length)
            return qFromBigEndian<quint64>(key + from);
        quint64 value = 0;
        for (size_t i = from; i < from + 8; ++i)
            value = (value << 8) | (i < length ? quint8(key[i]) : 0);
        return value;
    };
    // Eight bytes of a key and the record's place, in 32-bit pieces so that a slot
    // takes twelve bytes.
    struct Slot
    {
        quint32 high;
        quint32 low;
        quint32 index;

        quint64 head() const { return (quint64(high) << 32) | low; }
    };
    static_assert(sizeof(Slot) == 12);
    std::vector<Slot> slots;
    slots.reserve(size_t(items.size()));
    std::string key;
    for (const FileItem &item : std::as_const(items)) {
        if (!keys->keyOf(item.nameView(), key, shared))
            return false;
        const quint64 head = word(key.data(), key.size(), 0);
        slots.push_back({quint32(head >> 32), quint32(head), quint32(slots.size())});
    }
    std::sort(slots.begin(), slots.end(), [&](const Slot &a, const Slot &b) {
        const quint64 headA = a.head();
        const quint64 headB = b.head();
        if (headA != headB)
            return (headA < headB) == ascending;
        return a.index < b.index;
    });
    // Names whose keys begin alike are ordered by the rest of their keys, made again
    // for the names of each such run only.
    const FileItem *const records = items.constData();
    std::vector<std::pair<std::string, quint32>> run;
    for (size_t first = 0; first < slots.size();) {
        size_t end = first + 1;
        while (end < slots.size() && slots[end].head() == slots[first].head())
            ++end;
        if (end - first > 1) {
            run.clear();
            for (size_t i = first; i < end; ++i) {
                keys->keyOf(records[slots[i].index].nameView(), key, shared);
                run.emplace_back(key.substr(std::min<size_t>(key.size(), 8)), slots[i].index);
            }
            std::sort(run.begin(), run.end(), [&](const auto &a, const auto &b) {
                const int rest = a.first.compare(b.first);
                if (rest != 0)
                    return (rest < 0) == ascending;
                return a.second < b.second;
            });
            for (size_t i = first; i < end; ++i)
                slots[i].index = run[i - first].second;
        }
        first = end;
    }
    moveIntoOrder(items, slots, [](Slot &slot) -> quint32 & { return slot.index; });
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
        [](const QCollatorSortKey &a, const QCollatorSortKey &b) { return a.compare(b); },
        ascending);
}

} // namespace

void sortFileItems(QList<FileItem> &items, const FileSortComparator &comparator)
{
    const auto compare = [](qint64 a, qint64 b) { return (a > b) - (a < b); };
    switch (comparator.column) {
    case FileSortColumn::Name:
        sortByName(items, comparator.ascending);
        break;
    case FileSortColumn::Modified:
        sortByKey(items,
                  keysOf<qint64>(items, [](const FileItem &i) { return i.modifiedForSort(); }),
                  compare, comparator.ascending);
        break;
    case FileSortColumn::Created:
        sortByKey(items,
                  keysOf<qint64>(items, [](const FileItem &i) { return i.createdForSort(); }),
                  compare, comparator.ascending);
        break;
    case FileSortColumn::Size:
        sortByKey(items, keysOf<qint64>(items, [](const FileItem &i) { return i.sizeForSort(); }),
                  compare, comparator.ascending);
        break;
    case FileSortColumn::Kind:
        sortByKey(
            items, keysOf<QString>(items, [](const FileItem &i) { return i.kindForSort(); }),
            [](const QString &a, const QString &b) { return QString::compare(a, b); },
            comparator.ascending);
        break;
    }
}

void sortFileItems(QList<FileItem> &items, const FileSortOrder &order)
{
    if (!order.isEmpty())
        sortFileItems(items, order.first());
}

} // namespace Core
