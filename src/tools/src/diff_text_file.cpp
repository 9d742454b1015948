#include "tools/diff_script.h"

#include "diff_normalizer.h"

#include "platform/native_memory.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <string>

namespace Tools {

namespace {

// How much of a large file is read before its lines are counted: a file of millions of
// short lines is refused after its first megabyte, not after all of it.
constexpr std::size_t countingChunk = std::size_t(1) << 20;

std::uint64_t word(const char *at)
{
    std::uint64_t w = 0;
    std::memcpy(&w, at, sizeof w);
    return w;
}

// A hash of a line for the symbol table; lines come from files a user picked, and the
// table's probing stays short for any lines that are not made to collide.
std::uint64_t lineHash(std::string_view line)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ line.size();
    std::size_t i = 0;
    for (; i + 8 <= line.size(); i += 8)
        h = (h ^ word(line.data() + i)) * 0xff51afd7ed558ccdULL;
    std::uint64_t rest = 0;
    std::memcpy(&rest, line.data() + i, line.size() - i);
    h = (h ^ rest) * 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 29);
}

// Code points below U+0300 are all their own composed form, and none of them combines
// with a neighbour; a line made only of them (every byte below 0xCC) needs no
// normalising, which spares nearly every line of source code and prose.
bool isSurelyComposed(std::string_view line)
{
    std::size_t i = 0;
    for (; i + 8 <= line.size(); i += 8)
        if (word(line.data() + i) & 0x8080808080808080ULL)
            break;
    return std::all_of(line.begin() + std::ptrdiff_t(i), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0xcc; });
}

// The composed form of the lines that may not be composed yet; the deque keeps each
// string where it is, so views of it stay valid.
class Canonical
{
public:
    std::string_view of(std::string_view line)
    {
        if (isSurelyComposed(line))
            return line;
        std::string composed;
        if (!composeUtf8(line, composed))
            return line;
        return m_composed.emplace_back(std::move(composed));
    }

private:
    std::deque<std::string> m_composed;
};

// An open-addressing table from a line's canonical text to its number. A slot holds
// part of the hash and the number, eight bytes, so that the table of two files of
// 5,000 lines stays within the processor's second-level cache; the texts are kept by
// number.
class SymbolTable
{
public:
    explicit SymbolTable(std::size_t lines)
    {
        std::size_t capacity = 16;
        while (capacity < lines * 2)
            capacity *= 2;
        m_slots.resize(capacity);
        m_mask = capacity - 1;
        m_keys.reserve(lines);
    }

    int number(std::string_view key)
    {
        const std::uint64_t hash = lineHash(key);
        const auto tag = std::uint32_t(hash >> 32);
        for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            Slot &slot = m_slots[at];
            if (slot.id < 0) {
                slot = {tag, int(m_keys.size())};
                m_keys.push_back(key);
                return slot.id;
            }
            if (slot.tag == tag && m_keys[std::size_t(slot.id)] == key)
                return slot.id;
        }
    }

    int count() const { return int(m_keys.size()); }

private:
    struct Slot
    {
        std::uint32_t tag = 0;
        int id = -1;
    };

    std::vector<Slot> m_slots;
    std::vector<std::string_view> m_keys;
    std::size_t m_mask = 0;
};

// The length of the UTF-8 sequence a lead byte starts, or 0 for a byte that cannot
// start one.
int sequenceLength(unsigned char lead)
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if ((lead & 0xf0) == 0xe0)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}

} // namespace

bool isUtf8(const char *bytes, std::size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size && (word(bytes + i) & 0x8080808080808080ULL) == 0) {
            i += 8;
            continue;
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = sequenceLength(p[i]);
        if (length == 0 || i + std::size_t(length) > size)
            return false;
        std::uint32_t code = p[i] & (0x7f >> length);
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        if ((length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
            (length == 4 && (code < 0x10000 || code > 0x10ffff)))
            return false;
        i += std::size_t(length);
    }
    return true;
}

DiffTextFile::~DiffTextFile()
{
    if (m_bytes)
        Platform::dropPagesGradually(m_bytes.get(), m_size);
}

bool DiffTextFile::split(std::size_t from)
{
    const char *end = m_bytes.get() + m_size;
    for (const char *at = m_bytes.get() + from;
         (at = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at))));) {
        ++at;
        // n line feeds make n + 1 lines.
        if (m_starts.size() >= DiffScriptLimits::maxLines)
            return false;
        m_starts.push_back(std::size_t(at - m_bytes.get()));
    }
    return true;
}

std::optional<DiffTextFile> DiffTextFile::read(DiffFileReader &file, std::stop_token stop)
{
    if (file.size() > DiffScriptLimits::maxTextBytes)
        return std::nullopt;
    DiffTextFile text;
    // Room for the whole file and one byte more, so that one read takes a small file
    // whole and the next sees its end; a file that grew meanwhile gets more room.
    std::size_t capacity = std::size_t(file.size()) + 1;
    text.m_bytes.reset(new (std::nothrow) char[capacity]);
    while (text.m_bytes) {
        if (stop.stop_requested())
            return std::nullopt;
        const std::size_t wanted = std::min(capacity - text.m_size, countingChunk);
        const auto got = file.fill(text.m_bytes.get() + text.m_size, std::int64_t(wanted));
        if (!got)
            return std::nullopt;
        const std::size_t from = text.m_size;
        text.m_size += std::size_t(*got);
        if (!text.split(from))
            return std::nullopt;
        if (std::size_t(*got) < wanted)
            break;
        if (text.m_size == capacity) {
            if (capacity > std::size_t(DiffScriptLimits::maxTextBytes))
                return std::nullopt;
            capacity = std::min(capacity * 2, std::size_t(DiffScriptLimits::maxTextBytes) + 1);
            std::unique_ptr<char[]> larger(new (std::nothrow) char[capacity]);
            if (larger)
                std::memcpy(larger.get(), text.m_bytes.get(), text.m_size);
            text.m_bytes = std::move(larger);
        }
    }
    if (!text.m_bytes || !isUtf8(text.m_bytes.get(), text.m_size))
        return std::nullopt;
    text.m_starts.push_back(text.m_size + 1);
    return text;
}

std::optional<DiffTextFile> DiffTextFile::fromBytes(std::string_view bytes)
{
    if (bytes.size() > std::size_t(DiffScriptLimits::maxTextBytes) ||
        !isUtf8(bytes.data(), bytes.size()))
        return std::nullopt;
    DiffTextFile text;
    text.m_bytes.reset(new (std::nothrow) char[bytes.size() + 1]);
    if (!text.m_bytes)
        return std::nullopt;
    std::memcpy(text.m_bytes.get(), bytes.data(), bytes.size());
    text.m_size = bytes.size();
    if (!text.split(0))
        return std::nullopt;
    text.m_starts.push_back(text.m_size + 1);
    return text;
}

DiffSymbols diffSymbols(const DiffTextFile &left, const DiffTextFile &right)
{
    Canonical canonical;
    SymbolTable table(left.lineCount() + right.lineCount());
    DiffSymbols symbols;
    symbols.left.reserve(left.lineCount());
    symbols.right.reserve(right.lineCount());
    for (std::size_t i = 0; i < left.lineCount(); ++i)
        symbols.left.push_back(table.number(canonical.of(left.line(i))));
    for (std::size_t i = 0; i < right.lineCount(); ++i)
        symbols.right.push_back(table.number(canonical.of(right.line(i))));
    symbols.count = table.count();
    return symbols;
}

} // namespace Tools
