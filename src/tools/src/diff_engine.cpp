#include "tools/diff_engine.h"

#include "diff_lines.h"
#include "diff_native_path.h"
#include "diff_same_contents.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Tools {

namespace {

// Two buffers of one comparison chunk for each thread that compares files: the folder
// comparison compares thousands of small files, each of which would otherwise allocate
// two megabytes.
struct ChunkBuffers
{
    std::unique_ptr<char[]> left;
    std::unique_ptr<char[]> right;

    bool ready()
    {
        if (!left)
            left.reset(new (std::nothrow) char[DiffLimits::comparisonChunk]);
        if (!right)
            right.reset(new (std::nothrow) char[DiffLimits::comparisonChunk]);
        return left && right;
    }
};

} // namespace

bool isTextFile(const QString &path)
{
    Platform::NativeFile file(nativePath(path).constData());
    if (!file.isOpen())
        return false;
    char sample[DiffLimits::textProbeBytes];
    const auto got = file.fill(sample, sizeof sample);
    // A sample that cannot be read says nothing against text; the whole-file read of
    // the line diff then fails and tells the user.
    if (!got || *got == 0)
        return true;
    const QByteArrayView bytes(sample, *got);
    if (bytes.contains('\0'))
        return false;
    return isUtf8(bytes.data(), size_t(bytes.size()));
}

std::optional<QList<DiffLine>> lineDiff(const QString &left, const QString &right)
{
    const auto a = DiffTextFile::read(nativePath(left).constData());
    if (!a)
        return std::nullopt;
    const auto b = DiffTextFile::read(nativePath(right).constData());
    if (!b)
        return std::nullopt;
    const DiffSymbols symbols = diffSymbols(*a, *b);
    const auto steps = diffSteps(symbols.left, symbols.right, symbols.count);
    if (!steps)
        return std::nullopt;
    const auto text = [](const DiffTextFile &file) {
        return [&file](qsizetype i) {
            std::string_view line = file.line(size_t(i));
            // The conversion drops a byte-order mark at the start; it belongs to the line.
            constexpr std::string_view mark = "\xef\xbb\xbf";
            const bool marked = line.starts_with(mark);
            if (marked)
                line.remove_prefix(mark.size());
            const QString converted = QString::fromUtf8(line.data(), qsizetype(line.size()));
            return marked ? QChar(0xfeff) + converted : converted;
        };
    };
    return diffLines(*steps, text(*a), text(*b));
}

bool sameContents(Platform::NativeFile &a, Platform::NativeFile &b)
{
    if (!a.isOpen() || !b.isOpen() || a.size() != b.size())
        return false;
    thread_local ChunkBuffers buffers;
    if (!buffers.ready())
        return false;
    while (true) {
        const auto gotA = a.fill(buffers.left.get(), DiffLimits::comparisonChunk);
        const auto gotB = b.fill(buffers.right.get(), DiffLimits::comparisonChunk);
        // A read that fails part of the way proves nothing about the rest of the file.
        if (!gotA || !gotB || *gotA != *gotB)
            return false;
        if (std::memcmp(buffers.left.get(), buffers.right.get(), size_t(*gotA)) != 0)
            return false;
        // A chunk that came short ended where both files ended: the next would be
        // empty on both sides.
        if (*gotA < DiffLimits::comparisonChunk)
            return true;
    }
}

bool filesHaveSameContents(const QString &left, const QString &right)
{
    Platform::NativeFile a(nativePath(left).constData());
    Platform::NativeFile b(nativePath(right).constData());
    return sameContents(a, b);
}

} // namespace Tools
