#include "tools/diff_script.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace Tools {

namespace {

using Word = std::uint64_t;
constexpr std::size_t wordBits = 64;

// The ones among the first `bits` bits of a row. Processors of the last fifteen years
// count the bits of a word in one instruction, which the portable build cannot assume;
// the loader picks that form where the processor has it.
__attribute__((target_clones("popcnt", "default"))) std::size_t onesBelow(const Word *row,
                                                                          std::size_t bits)
{
    std::size_t ones = 0;
    const std::size_t full = bits / wordBits;
    for (std::size_t w = 0; w < full; ++w)
        ones += std::size_t(std::popcount(row[w]));
    if (const std::size_t rest = bits % wordBits)
        ones += std::size_t(std::popcount(row[full] & ((Word(1) << rest) - 1)));
    return ones;
}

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
    void addLine(Word *row, const std::uint32_t *place, const std::uint32_t *end) const;

    const int *m_a;
    const int *m_b;
    std::size_t m_m;
    std::size_t m_n;
    std::size_t m_words;
    std::unique_ptr<Word[]> m_rows;
};

bool SuffixTable::fill(int symbolCount)
{
    m_rows.reset(new (std::nothrow) Word[m_m * m_words]);
    std::unique_ptr<Word[]> empty(new (std::nothrow) Word[m_words]);
    if (!m_rows || !empty)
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
    for (std::size_t r = 1; r <= m_m; ++r) {
        Word *row = m_rows.get() + (r - 1) * m_words;
        std::memcpy(row, r == 1 ? empty.get() : row - m_words, m_words * sizeof(Word));
        const auto line = std::size_t(m_a[m_m - r]);
        addLine(row, places.data() + first[line], places.data() + first[line + 1]);
    }
    return true;
}

// Turns a copy of the row before into the row of a suffix one line longer:
// row = (v + u) | (v - u) with u = v & match, where v - u cannot borrow since u lies
// within v. A word without a match and without a carry into it keeps its value, so
// only the words of the line's places in b and the carries out of them are worked.
void SuffixTable::addLine(Word *row, const std::uint32_t *place, const std::uint32_t *end) const
{
    std::size_t w = 0;
    Word carry = 0;
    while (true) {
        if (carry)
            ++w;
        else if (place != end)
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
    }
}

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
        SuffixTable table(a, m, b, n);
        if (!table.fill(count))
            return std::nullopt;
        // The walk keeps the common length from (i, j) on: where the lines differ it
        // is the larger of the two lengths a step further, so removing keeps it exactly
        // when the length below equals it, and a step either way keeps it.
        std::size_t here = table.length(0, 0);
        while (i < m && j < n) {
            if (a[i] == b[j]) {
                steps.push_back(DiffStep::Common);
                ++i;
                ++j;
                --here;
            } else if (table.length(i + 1, j) == here) {
                steps.push_back(DiffStep::Removed);
                ++i;
            } else {
                steps.push_back(DiffStep::Added);
                ++j;
            }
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
