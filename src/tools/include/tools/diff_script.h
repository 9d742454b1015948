#pragma once

// The line diff at its core, on the bytes of UTF-8 text: what the comparison sheet's
// line diff is made of, and what a program that only prints a diff calls. It uses no
// Qt types, so such a program loads no more than the diff needs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace Tools {

namespace DiffScriptLimits {
// A side takes at most this many lines; one more and the diff refuses.
constexpr std::size_t maxLines = 5000;
// A side larger than this is refused whatever its lines: reading it whole could take
// the application's memory.
constexpr std::int64_t maxTextBytes = std::int64_t(256) << 20;
} // namespace DiffScriptLimits

// Whether the bytes are valid UTF-8 as they stand: a sequence cut at the end, an
// overlong form, a surrogate or a value above U+10FFFF makes them invalid.
bool isUtf8(const char *bytes, std::size_t size);

// A regular file open for reading, as the diffs read it: through the application's file
// system, or, in a program that only prints a diff, through the system's own calls.
class DiffFileReader
{
public:
    virtual ~DiffFileReader() = default;
    // Its size when it was opened.
    virtual std::int64_t size() const = 0;
    // Reads until `capacity` bytes are in `into` or the file ends: the count read, or none
    // when a read failed.
    virtual std::optional<std::int64_t> fill(char *into, std::int64_t capacity) = 0;
};

// A text file read whole into one buffer, with its lines (split at every line feed,
// which is left out) as views into it. A byte-order mark stays part of the first line.
class DiffTextFile
{
public:
    // None when a read of the file fails, or it is larger than the size limit, has more
    // lines than the line limit or is not UTF-8, or when `stop` is requested while it is
    // read. Lines are counted as the file is read, and reading stops at the first line
    // over the limit.
    static std::optional<DiffTextFile> read(DiffFileReader &file, std::stop_token stop = {});
    // The same over bytes already read.
    static std::optional<DiffTextFile> fromBytes(std::string_view bytes);

    // A large file's pages go back to the system a slice at a time, so that other
    // threads that map memory meanwhile do not wait for all of them at once.
    ~DiffTextFile();
    DiffTextFile(DiffTextFile &&) = default;
    DiffTextFile &operator=(DiffTextFile &&) = default;

    std::size_t lineCount() const { return m_starts.size() - 1; }
    std::string_view line(std::size_t i) const
    {
        return {m_bytes.get() + m_starts[i], m_starts[i + 1] - m_starts[i] - 1};
    }
    std::size_t byteCount() const { return m_size; }

private:
    DiffTextFile() = default;
    bool split(std::size_t from);

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
    // Where each line starts; one more entry stands one past the end of the last line,
    // as if a line feed followed it.
    std::vector<std::size_t> m_starts{0};
};

// One line of a diff, in the order of the diff: on both sides, only on the right, or
// only on the left.
enum class DiffStep : unsigned char
{
    Common,
    Added,
    Removed
};

// Lines as small numbers, equal when the lines are canonically equal Unicode text.
struct DiffSymbols
{
    std::vector<int> left;
    std::vector<int> right;
    int count = 0;
};

DiffSymbols diffSymbols(const DiffTextFile &left, const DiffTextFile &right);

// The longest-common-subsequence diff of two sequences of symbols, each below `count`:
// walked from the start, a line equal on both sides is common; otherwise the left line
// is removed where that keeps the longest common length, and the right line added
// where it does not, so a changed block shows its removed lines before its added ones.
// None when the table cannot be allocated.
std::optional<std::vector<DiffStep>> diffSteps(const std::vector<int> &left,
                                               const std::vector<int> &right, int count);

} // namespace Tools
