// Diffs two text files and prints the diff, one line a line with its marker (" ", "-",
// "+"), as `diff --unchanged-line-format=' %L' --old-line-format='-%L'
// --new-line-format='+%L'` prints it, so that it can be timed beside that and checked
// against it and the textbook table. A line keeps its line feed, and the last line of
// a file that ends with one is the one before it (the diff reads what follows the last
// line feed as a line of its own, empty then). It uses nothing of Qt, as `diff` does
// not: what it loads is what the line diff needs.
//
// Usage: bench_diff_driver engine|table|read LEFT RIGHT
//   engine  the line diff of the application
//   table   the textbook diff: a full (m+1) x (n+1) table of 16-bit lengths, walked from
//           the start with the same tie-break; lines are equal when their bytes are (the
//           generated files are ASCII, where that is the engine's canonical equality)
//   read    only reads and splits the two files: what the other two cost beyond it is
//           their diff

#include "platform/native_file.h"
#include "tools/diff_script.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct PlainText
{
    std::string bytes;
    std::vector<std::string_view> lines;
};

std::optional<PlainText> readPlain(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    PlainText text;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.bytes.append(buffer, size_t(got));
    ::close(fd);
    std::string_view rest = text.bytes;
    for (size_t at; (at = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(at + 1))
        text.lines.push_back(rest.substr(0, at));
    text.lines.push_back(rest);
    return text;
}

// Where the lines of one side stop being printed: the empty line after a last line feed
// is none of the file's, and the last line of a file without one has none.
struct Side
{
    std::size_t printed; // lines printed
    bool lastHasFeed;    // whether the last printed line ends with a line feed
};

// A side of `lines` lines as the diff splits them, whose last one is `last`, from a
// file of `bytes` bytes.
Side sideOf(std::size_t lines, std::string_view last, std::size_t bytes)
{
    if (bytes == 0)
        return {0, false};
    return last.empty() ? Side{lines - 1, true} : Side{lines, false};
}

// Appends line `at` of a side with its marker, unless it is the empty line after the
// side's last line feed.
void append(std::string &out, char marker, std::string_view line, std::size_t at, const Side &side)
{
    if (at >= side.printed)
        return;
    out += marker;
    out += line;
    if (at + 1 < side.printed || side.lastHasFeed)
        out += '\n';
}

std::string tableDiff(const std::vector<std::string_view> &a,
                      const std::vector<std::string_view> &b, const Side &left, const Side &right)
{
    const size_t m = a.size();
    const size_t n = b.size();
    const size_t width = n + 1;
    std::vector<std::uint16_t> t((m + 1) * width, 0);
    for (size_t i = m; i-- > 0;)
        for (size_t j = n; j-- > 0;)
            t[i * width + j] = a[i] == b[j]
                                   ? std::uint16_t(t[(i + 1) * width + j + 1] + 1)
                                   : std::max(t[(i + 1) * width + j], t[i * width + j + 1]);
    std::string out;
    size_t i = 0;
    size_t j = 0;
    while (i < m && j < n) {
        if (a[i] == b[j]) {
            append(out, ' ', a[i], i, left);
            ++i;
            ++j;
        } else if (t[(i + 1) * width + j] >= t[i * width + j + 1]) {
            append(out, '-', a[i], i, left);
            ++i;
        } else {
            append(out, '+', b[j], j, right);
            ++j;
        }
    }
    for (; i < m; ++i)
        append(out, '-', a[i], i, left);
    for (; j < n; ++j)
        append(out, '+', b[j], j, right);
    return out;
}

// A file read through the system's own calls, as a program of the diff alone reads it.
class SystemFile final : public Tools::DiffFileReader
{
public:
    explicit SystemFile(const char *path) : m_file(path) {}
    bool isOpen() const { return m_file.isOpen(); }
    std::int64_t size() const override { return m_file.size(); }
    std::optional<std::int64_t> fill(char *into, std::int64_t capacity) override
    {
        return m_file.fill(into, capacity);
    }

private:
    Platform::NativeFile m_file;
};

std::optional<Tools::DiffTextFile> readText(const char *path)
{
    SystemFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    return Tools::DiffTextFile::read(file);
}

// The application's line diff, written into one buffer.
std::optional<std::string> engineDiff(const char *left, const char *right)
{
    const auto a = readText(left);
    const auto b = readText(right);
    if (!a || !b)
        return std::nullopt;
    const Tools::DiffSymbols symbols = Tools::diffSymbols(*a, *b);
    const auto steps = Tools::diffSteps(symbols.left, symbols.right, symbols.count);
    if (!steps)
        return std::nullopt;
    const auto sideOfFile = [](const Tools::DiffTextFile &file) {
        const std::size_t lines = file.lineCount();
        return sideOf(lines, file.line(lines - 1), file.byteCount());
    };
    const Side leftSide = sideOfFile(*a);
    const Side rightSide = sideOfFile(*b);
    std::string out;
    out.reserve(a->byteCount() + b->byteCount() + 2 * steps->size());
    size_t i = 0;
    size_t j = 0;
    for (const Tools::DiffStep step : *steps) {
        if (step == Tools::DiffStep::Added) {
            append(out, '+', b->line(j), j, rightSide);
            ++j;
        } else {
            append(out, step == Tools::DiffStep::Common ? ' ' : '-', a->line(i), i, leftSide);
            ++i;
            j += step == Tools::DiffStep::Common ? 1 : 0;
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_diff_driver engine|table|read LEFT RIGHT\n");
        return 2;
    }
    std::string out;
    if (std::strcmp(argv[1], "engine") == 0) {
        auto diffed = engineDiff(argv[2], argv[3]);
        if (!diffed)
            return 2;
        out = std::move(*diffed);
    } else {
        const auto a = readPlain(argv[2]);
        const auto b = readPlain(argv[3]);
        if (!a || !b)
            return 2;
        const auto side = [](const PlainText &text) {
            return sideOf(text.lines.size(), text.lines.back(), text.bytes.size());
        };
        if (std::strcmp(argv[1], "table") == 0)
            out = tableDiff(a->lines, b->lines, side(*a), side(*b));
    }
    for (size_t done = 0; done < out.size();) {
        const ssize_t wrote = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (wrote <= 0)
            return 2;
        done += size_t(wrote);
    }
    return 0;
}
