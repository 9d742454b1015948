#include "tools/diff_engine.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace Tools {

namespace {

using Word = std::uint64_t;
constexpr qsizetype wordBits = 64;

// The ones among the first `bits` bits of a row. Processors of the last fifteen years
// count the bits of a word in one instruction, which the portable build cannot assume;
// the loader picks that form where the processor has it.
__attribute__((target_clones("popcnt", "default"))) qsizetype onesBelow(const Word *row,
                                                                        qsizetype bits)
{
    qsizetype ones = 0;
    const qsizetype full = bits / wordBits;
    for (qsizetype w = 0; w < full; ++w)
        ones += std::popcount(row[w]);
    if (const qsizetype rest = bits % wordBits)
        ones += std::popcount(row[full] & ((Word(1) << rest) - 1));
    return ones;
}

// Lines as small numbers, equal when their texts are canonically equal.
struct Symbols
{
    std::vector<int> left;
    std::vector<int> right;
};

Symbols symbolsOf(const QStringList &left, const QStringList &right)
{
    QHash<QString, int> ids;
    const auto number = [&ids](const QString &line) {
        const QString key = line.normalized(QString::NormalizationForm_C);
        const auto found = ids.constFind(key);
        if (found != ids.cend())
            return found.value();
        const int id = int(ids.size());
        ids.insert(key, id);
        return id;
    };
    Symbols symbols;
    symbols.left.reserve(size_t(left.size()));
    symbols.right.reserve(size_t(right.size()));
    for (const QString &line : left)
        symbols.left.push_back(number(line));
    for (const QString &line : right)
        symbols.right.push_back(number(line));
    return symbols;
}

// The table of longest common subsequences of every suffix of a against every suffix
// of b, a row of n bits for each suffix of a (Hyyrö's bit-vector form): 5,001 lines a
// side take about 3 MB where a table of numbers takes 50 MB or more. Row r describes
// the last r lines of a; in it bit k is 0 where the common length grows by one when the
// suffix of b gets one line longer at position n - 1 - k.
class SuffixTable
{
public:
    // Null when the rows cannot be allocated.
    static std::unique_ptr<SuffixTable> build(const std::vector<int> &a, const std::vector<int> &b,
                                              int symbolCount)
    {
        auto table = std::unique_ptr<SuffixTable>(new (std::nothrow) SuffixTable(a, b));
        if (!table || !table->fill(symbolCount))
            return nullptr;
        return table;
    }

    // The length of the longest common subsequence of a from line i and b from line j.
    qsizetype length(qsizetype i, qsizetype j) const
    {
        const qsizetype row = m_m - i;
        const qsizetype columns = m_n - j;
        if (row == 0 || columns == 0)
            return 0;
        return columns - onesBelow(m_rows.get() + (row - 1) * m_words, columns);
    }

private:
    SuffixTable(const std::vector<int> &a, const std::vector<int> &b)
        : m_a(a), m_b(b), m_m(qsizetype(a.size())), m_n(qsizetype(b.size())),
          m_words((m_n + wordBits - 1) / wordBits)
    {
    }

    bool fill(int symbolCount)
    {
        m_rows.reset(new (std::nothrow) Word[size_t(m_m * m_words)]);
        std::unique_ptr<Word[]> match(new (std::nothrow) Word[size_t(m_words)]());
        if (!m_rows || !match)
            return false;
        // Where each line of b stands, counted from its end, grouped by line.
        std::vector<std::vector<qsizetype>> places(static_cast<size_t>(symbolCount));
        for (qsizetype k = 0; k < m_n; ++k)
            places[size_t(m_b[size_t(m_n - 1 - k)])].push_back(k);
        std::vector<Word> previous(size_t(m_words), ~Word(0));
        for (qsizetype r = 1; r <= m_m; ++r) {
            const auto &at = places[size_t(m_a[size_t(m_m - r)])];
            for (const qsizetype k : at)
                match[size_t(k / wordBits)] |= Word(1) << (k % wordBits);
            Word *row = m_rows.get() + (r - 1) * m_words;
            Word carry = 0;
            for (qsizetype w = 0; w < m_words; ++w) {
                const Word v = previous[size_t(w)];
                const Word u = v & match[size_t(w)];
                // (v + u) | (v - u), where v - u cannot borrow since u lies within v.
                const Word sum = v + u;
                const Word withCarry = sum + carry;
                carry = Word(sum < v) | Word(withCarry < sum);
                row[w] = withCarry | (v & ~u);
                previous[size_t(w)] = row[w];
            }
            for (const qsizetype k : at)
                match[size_t(k / wordBits)] = 0;
        }
        return true;
    }

    const std::vector<int> &m_a;
    const std::vector<int> &m_b;
    qsizetype m_m;
    qsizetype m_n;
    qsizetype m_words;
    std::unique_ptr<Word[]> m_rows;
};

void append(QList<DiffLine> &out, DiffLineKind kind, const QString &text)
{
    out.append(DiffLine{out.size(), kind, text});
}

} // namespace

std::optional<QList<DiffLine>> lcsDiff(const QStringList &left, const QStringList &right)
{
    const Symbols symbols = symbolsOf(left, right);
    QList<DiffLine> out;
    out.reserve(left.size() + right.size());
    // Lines the two share at the start are common whatever follows, so they stay out
    // of the table. Shared lines at the end are not: the walk below pairs the first
    // equal lines it meets, so [A] against [A, A] keeps the first A common.
    qsizetype start = 0;
    while (start < left.size() && start < right.size() &&
           symbols.left[size_t(start)] == symbols.right[size_t(start)]) {
        append(out, DiffLineKind::Common, left[start]);
        ++start;
    }
    const std::vector<int> a(symbols.left.begin() + start, symbols.left.end());
    const std::vector<int> b(symbols.right.begin() + start, symbols.right.end());
    qsizetype i = 0;
    qsizetype j = 0;
    if (!a.empty() && !b.empty()) {
        int symbolCount = 0;
        for (const int s : symbols.left)
            symbolCount = std::max(symbolCount, s + 1);
        for (const int s : symbols.right)
            symbolCount = std::max(symbolCount, s + 1);
        const auto table = SuffixTable::build(a, b, symbolCount);
        if (!table)
            return std::nullopt;
        while (i < qsizetype(a.size()) && j < qsizetype(b.size())) {
            if (a[size_t(i)] == b[size_t(j)]) {
                append(out, DiffLineKind::Common, left[start + i]);
                ++i;
                ++j;
            } else if (table->length(i + 1, j) >= table->length(i, j + 1)) {
                append(out, DiffLineKind::Removed, left[start + i]);
                ++i;
            } else {
                append(out, DiffLineKind::Added, right[start + j]);
                ++j;
            }
        }
    }
    for (; i < qsizetype(a.size()); ++i)
        append(out, DiffLineKind::Removed, left[start + i]);
    for (; j < qsizetype(b.size()); ++j)
        append(out, DiffLineKind::Added, right[start + j]);
    return out;
}

} // namespace Tools
