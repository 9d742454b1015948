#include "tools/diff_script.h"

#include "platform/native_memory.h"
#include "platform/sanitized_build.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace Tools {

namespace {

using Word = std::uint64_t;
constexpr std::size_t wordBits = 64;

// Under the address and thread sanitizers the loader would pick a form for the function
// below before the sanitizer's run-time is ready, which ends the program before main:
// those builds keep the portable form only.
#ifdef VEL_SANITIZED_BUILD
#define VEL_POPCOUNT_CLONES
#else
#define VEL_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif

// The ones among the first `bits` bits of a row. Processors of the last fifteen years
// count the bits of a word in one instruction, which the portable build cannot assume;
// the loader picks that form where the processor has it.
VEL_POPCOUNT_CLONES std::size_t onesBelow(const Word *row, std::size_t bits)
{
    std::size_t ones = 0;
    const std::size_t full = bits / wordBits;
    for (std::size_t w = 0; w < full; ++w)
        ones += std::size_t(std::popcount(row[w]));
    if (const std::size_t rest = bits % wordBits)
        ones += std::size_t(std::popcount(row[full] & ((Word(1) << rest) - 1)));
    return ones;
}

struct Unmap
{
    std::size_t bytes = 0;
    void operator()(Word *rows) const { Platform::releasePages(rows, bytes); }
};

// The table of longest common subsequences of every suffix of a against every suffix
// of b, a row of n bits for each suffix of a (Hyyrö's bit-vector form): 5,001 lines a
// side take about 3 MB where a table of numbers takes 50 MB or more. Row r describes
// the last r lines of a; in it bit k is 0 where the common length grows by one when the
// suffix of b gets one line longer at position n - 1 - k.
class SuffixTable
{
public:
    SuffixTable(const int *a, std::size_t m, const int *b, std::size_t n)
        : m_a(a), m_b(b), m_m(m), m_n(n), m_words((n + wordBits - 1) / wordBits)
    {
    }

    // False when the rows cannot be allocated.
    bool fill(int symbolCount);

    // The length of the longest common subsequence of a from line i and b from line j.
    std::size_t length(std::size_t i, std::size_t j) const
    {
        const std::size_t row = m_m - i;
        const std::size_t columns = m_n - j;
        if (row == 0 || columns == 0)
            return 0;
        return columns - onesBelow(m_rows.get() + (row - 1) * m_words, columns);
    }

private:
    void addLine(Word *row, const std::uint32_t *place, const std::uint32_t *end,
                 std::size_t &onesFrom) const;

    const int *m_a;
    const int *m_b;
    std::size_t m_m;
    std::size_t m_n;
    std::size_t m_words;
    std::unique_ptr<Word[], Unmap> m_rows;
};

bool SuffixTable::fill(int symbolCount)
{
    // Every row is written, so the rows are mapped with their pages in place: one call
    // to the system rather than a fault for each of some 800 pages, which costs a short
    // diff more than filling them.
    const std::size_t bytes = m_m * m_words * sizeof(Word);
    void *rows = Platform::allocatePopulatedPages(bytes);
    if (!rows)
        return false;
    m_rows = std::unique_ptr<Word[], Unmap>(static_cast<Word *>(rows), Unmap{bytes});
    std::unique_ptr<Word[]> empty(new (std::nothrow) Word[m_words]);
    if (!empty)
        return false;
    std::fill_n(empty.get(), m_words, ~Word(0));
    // Where each line of b stands, counted from its end, grouped by line: the places of
    // line s are places[first[s]] to places[first[s + 1]], in ascending order.
    std::vector<std::uint32_t> first(std::size_t(symbolCount) + 1, 0);
    for (std::size_t k = 0; k < m_n; ++k)
        ++first[std::size_t(m_b[k]) + 1];
    for (std::size_t s = 1; s < first.size(); ++s)
        first[s] += first[s - 1];
    std::vector<std::uint32_t> places(m_n);
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (std::size_t k = 0; k < m_n; ++k)
        places[next[std::size_t(m_b[m_n - 1 - k])]++] = std::uint32_t(k);
    // Every word of the row from this one on has all its bits set: no common length
    // has reached that far into b yet.
    std::size_t onesFrom = 0;
    for (std::size_t r = 1; r <= m_m; ++r) {
        Word *row = m_rows.get() + (r - 1) * m_words;
        std::memcpy(row, r == 1 ? empty.get() : row - m_words, m_words * sizeof(Word));
        const auto line = std::size_t(m_a[m_m - r]);
        addLine(row, places.data() + first[line], places.data() + first[line + 1], onesFrom);
    }
    return true;
}

// Turns a copy of the row before into the row of a suffix one line longer:
// row = (v + u) | (v - u) with u = v & match, where v - u cannot borrow since u lies
// within v. A word without a match and without a carry into it keeps its value, so
// only the words of the line's places in b and the carries out of them are worked. A
// word of all ones without a match passes a carry on and keeps its value, so a carry
// into the ones at the row's far end goes straight to the next place, or off the row.
void SuffixTable::addLine(Word *row, const std::uint32_t *place, const std::uint32_t *end,
                          std::size_t &onesFrom) const
{
    std::size_t w = 0;
    Word carry = 0;
    while (true) {
        if (carry) {
            if (++w >= onesFrom) {
                if (place == end)
                    return;
                w = *place / wordBits;
            }
        } else if (place != end)
            w = *place / wordBits;
        else
            return;
        if (w >= m_words)
            return;
        Word match = 0;
        for (; place != end && *place / wordBits == w; ++place)
            match |= Word(1) << (*place % wordBits);
        const Word v = row[w];
        const Word u = v & match;
        const Word sum = v + u;
        const Word withCarry = sum + carry;
        carry = Word(sum < v) | Word(withCarry < sum);
        row[w] = withCarry | (v & ~u);
        if (w >= onesFrom && row[w] != ~Word(0))
            onesFrom = w + 1;
    }
}

// The distances (lines removed plus lines added) between the suffixes of a and b, as
// far as they are within a bound, found backwards from the ends of both (Myers' greedy
// search run in reverse). Along a diagonal (i - j fixed) the distance only grows as the
// suffixes get longer, so row d keeps, for each diagonal, the first line of a from
// which the suffixes are at most d apart. Where the two differ in few places this is
// far less work than the table.
class SuffixDistances
{
public:
    SuffixDistances(const int *a, std::size_t m, const int *b, std::size_t n)
        : m_a(a), m_b(b), m_m(std::int64_t(m)), m_endDiagonal(std::int64_t(m) - std::int64_t(n))
    {
    }

    // False when the whole of a and b are more than `most` apart.
    bool search(std::size_t most);
    // How far apart the whole of a and b are.
    std::size_t total() const { return m_total; }

    // Whether a from line i and b from line j are at most d apart; d has the parity of
    // the diagonal, as every distance on it has.
    bool within(std::size_t i, std::size_t j, std::size_t d) const
    {
        return reach(d, std::int64_t(i) - std::int64_t(j) - m_endDiagonal) <= std::int64_t(i);
    }

private:
    static constexpr std::int64_t unreached = std::numeric_limits<std::int64_t>::max();

    // The first line reached on diagonal k (counted from the diagonal of the ends) in
    // row d, or `unreached`.
    std::int64_t reach(std::size_t d, std::int64_t k) const
    {
        if (k < -std::int64_t(d) || k > std::int64_t(d))
            return unreached;
        return m_reach[m_rowStart[d] + std::size_t((k + std::int64_t(d)) / 2)];
    }

    // From line i on diagonal k, back over the lines equal on both sides.
    std::int64_t slide(std::int64_t i, std::int64_t k) const
    {
        std::int64_t j = i - k - m_endDiagonal;
        while (i > 0 && j > 0 && m_a[i - 1] == m_b[j - 1]) {
            --i;
            --j;
        }
        return i;
    }

    const int *m_a;
    const int *m_b;
    std::int64_t m_m;
    std::int64_t m_endDiagonal;
    std::vector<std::int64_t> m_reach;
    std::vector<std::size_t> m_rowStart;
    std::size_t m_total = 0;
};

bool SuffixDistances::search(std::size_t most)
{
    m_rowStart.assign(1, 0);
    m_reach.assign(1, slide(m_m, 0));
    const std::int64_t origin = -m_endDiagonal;
    for (std::size_t d = 0;; ++d) {
        if ((origin + std::int64_t(d)) % 2 == 0 && reach(d, origin) <= 0) {
            m_total = d;
            return true;
        }
        if (d == most)
            return false;
        m_rowStart.push_back(m_reach.size());
        const auto before = std::int64_t(d);
        for (std::int64_t k = -before - 1; k <= before + 1; k += 2) {
            std::int64_t best = unreached;
            // A step back onto diagonal k removes a line of a from diagonal k + 1, or
            // adds a line of b from diagonal k - 1.
            const std::int64_t fromAbove = reach(d, k + 1);
            if (fromAbove != unreached && fromAbove >= 1)
                best = fromAbove - 1;
            const std::int64_t fromBelow = reach(d, k - 1);
            if (fromBelow != unreached && fromBelow - (k - 1) - m_endDiagonal >= 1)
                best = std::min(best, fromBelow);
            m_reach.push_back(best == unreached ? unreached : slide(best, k));
        }
    }
}

// The walk from the start: a line equal on both sides is common; otherwise the left
// line is removed when `removes(i, j, edits)` says that keeps the longest common
// length, with `edits` the lines removed and added so far.
template <typename Removes>
void walk(const int *a, std::size_t m, const int *b, std::size_t n, std::size_t &i, std::size_t &j,
          std::vector<DiffStep> &steps, Removes removes)
{
    std::size_t edits = 0;
    while (i < m && j < n) {
        if (a[i] == b[j]) {
            steps.push_back(DiffStep::Common);
            ++i;
            ++j;
        } else if (removes(i, j, edits)) {
            steps.push_back(DiffStep::Removed);
            ++i;
            ++edits;
        } else {
            steps.push_back(DiffStep::Added);
            ++j;
            ++edits;
        }
    }
}

// How far apart two sides may be for the search to be tried before the table: its
// rows then take no more than a sixteenth of the table's words, which bounds what a
// search given up costs (two files of 5,000 lines: some 220 lines removed and added).
std::size_t searchBound(std::size_t m, std::size_t n)
{
    const std::size_t budget = m * ((n + wordBits - 1) / wordBits) / 16;
    std::size_t d = 0;
    while ((d + 2) * (d + 3) / 2 <= budget)
        ++d;
    return d;
}

// The lines of the two sides less those found on one side only. Such a line is removed
// or added whatever the diff and is common with nothing, so the longest common length of
// any two suffixes is that of what they keep: the walk over the whole sides asks the
// kept lines, which lie far nearer to each other than the sides do where most changed
// lines are new. `keptBefore` counts for each place of a side the lines kept before it.
struct KeptLines
{
    std::vector<int> a;
    std::vector<int> b;
    std::vector<std::uint32_t> keptBeforeA;
    std::vector<std::uint32_t> keptBeforeB;
    std::vector<bool> onlyA; // by place in a: the line is on the left side only

    KeptLines(const int *left, std::size_t m, const int *right, std::size_t n, int count)
        : keptBeforeA(m + 1, 0), keptBeforeB(n + 1, 0), onlyA(m, false)
    {
        std::vector<unsigned char> sides(std::size_t(count), 0);
        for (std::size_t i = 0; i < m; ++i)
            sides[std::size_t(left[i])] |= 1;
        for (std::size_t j = 0; j < n; ++j)
            sides[std::size_t(right[j])] |= 2;
        a.reserve(m);
        b.reserve(n);
        for (std::size_t i = 0; i < m; ++i) {
            onlyA[i] = sides[std::size_t(left[i])] == 1;
            if (!onlyA[i])
                a.push_back(left[i]);
            keptBeforeA[i + 1] = std::uint32_t(a.size());
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (sides[std::size_t(right[j])] == 3)
                b.push_back(right[j]);
            keptBeforeB[j + 1] = std::uint32_t(b.size());
        }
    }

    // The lines left out of a from place i on, and of b from place j on.
    std::size_t leftOutA(std::size_t i) const
    {
        return (onlyA.size() - i) - (a.size() - keptBeforeA[i]);
    }
    std::size_t leftOutB(std::size_t j) const
    {
        return (keptBeforeB.size() - 1 - j) - (b.size() - keptBeforeB[j]);
    }
};

} // namespace

std::optional<std::vector<DiffStep>> diffSteps(const std::vector<int> &left,
                                               const std::vector<int> &right, int count)
{
    std::vector<DiffStep> steps;
    steps.reserve(left.size() + right.size());
    // Lines the two share at the start are common whatever follows, so they stay out
    // of the table.
    std::size_t start = 0;
    while (start < left.size() && start < right.size() && left[start] == right[start])
        ++start;
    steps.insert(steps.end(), start, DiffStep::Common);
    // Lines they share at the end stay out of the table too: with a common end the
    // longest common lengths of the lines before it are those of the whole less the
    // end's length, so the walk takes the same turns until it reaches the end on one
    // side. Then the walk pairs what is left of that side with the first equal lines it
    // meets on the other, which is not simply the common end (for [A] against [A, A]
    // the walk keeps the first A common).
    std::size_t end = 0;
    while (end < left.size() - start && end < right.size() - start &&
           left[left.size() - 1 - end] == right[right.size() - 1 - end])
        ++end;
    const std::size_t m = left.size() - start - end;
    const std::size_t n = right.size() - start - end;
    const int *a = left.data() + start;
    const int *b = right.data() + start;
    std::size_t i = 0;
    std::size_t j = 0;
    if (m > 0 && n > 0) {
        const KeptLines kept(a, m, b, n, count);
        const std::size_t keptM = kept.a.size();
        const std::size_t keptN = kept.b.size();
        SuffixDistances distances(kept.a.data(), keptM, kept.b.data(), keptN);
        // A side with no kept lines has none the other shares: the two keep nothing.
        if (keptM == 0 || distances.search(searchBound(keptM, keptN))) {
            // Removing keeps the longest common length exactly when it brings the rest
            // one line nearer. On the walk, the rest is as far apart as the whole less
            // the lines removed and added so far; of that, the kept lines are apart by
            // what the left-out lines ahead do not account for.
            const std::size_t total = keptM == 0 ? 0 : distances.total();
            const std::size_t whole = total + kept.leftOutA(0) + kept.leftOutB(0);
            walk(a, m, b, n, i, j, steps,
                 [&](std::size_t row, std::size_t column, std::size_t edits) {
                     if (kept.onlyA[row])
                         return true;
                     const std::size_t apart =
                         whole - edits - kept.leftOutA(row) - kept.leftOutB(column);
                     return apart > 0 && distances.within(kept.keptBeforeA[row] + 1,
                                                          kept.keptBeforeB[column], apart - 1);
                 });
        } else {
            SuffixTable table(kept.a.data(), keptM, kept.b.data(), keptN);
            if (!table.fill(count))
                return std::nullopt;
            // Where the lines differ the common length from (i, j) on is the larger of
            // the two lengths a step further, so removing keeps it exactly when the
            // length below equals it.
            const std::size_t whole = table.length(0, 0);
            walk(a, m, b, n, i, j, steps,
                 [&](std::size_t row, std::size_t column, std::size_t edits) {
                     return kept.onlyA[row] ||
                            table.length(kept.keptBeforeA[row] + 1, kept.keptBeforeB[column]) ==
                                whole - (row + column - edits) / 2;
                 });
        }
    }
    // What is left of one side, then the common end, against what is left of the
    // other: the end is found within the rest of the other side, each of its lines at
    // the first place that still leaves room for the ones after it, which the first
    // equal line always does.
    const int *restA = a + i;
    const int *restB = b + j;
    std::size_t leftRest = m - i + end;
    std::size_t rightRest = n - j + end;
    const DiffStep skipped = i == m ? DiffStep::Added : DiffStep::Removed;
    while (leftRest > 0 && rightRest > 0) {
        if (*restA == *restB) {
            steps.push_back(DiffStep::Common);
            ++restA;
            ++restB;
            --leftRest;
            --rightRest;
        } else if (skipped == DiffStep::Added) {
            steps.push_back(DiffStep::Added);
            ++restB;
            --rightRest;
        } else {
            steps.push_back(DiffStep::Removed);
            ++restA;
            --leftRest;
        }
    }
    steps.insert(steps.end(), leftRest, DiffStep::Removed);
    steps.insert(steps.end(), rightRest, DiffStep::Added);
    return steps;
}

} // namespace Tools
