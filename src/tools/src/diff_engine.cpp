#include "tools/diff_engine.h"

#include "diff_disk_file.h"
#include "diff_lines.h"
#include "diff_same_contents.h"

#include <QStringDecoder>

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

bool isTextFile(Platform::FileSystem &fileSystem, const QString &path)
{
    const std::unique_ptr<DiffDiskFile> file = DiffDiskFile::open(fileSystem, path);
    if (!file)
        return false;
    char sample[DiffLimits::textProbeBytes];
    const auto got = file->fill(sample, sizeof sample);
    // A sample that cannot be read says nothing against text; the whole-file read of
    // the line diff then fails and tells the user.
    if (!got || *got == 0)
        return true;
    const QByteArrayView bytes(sample, *got);
    if (bytes.contains('\0'))
        return false;
    return isUtf8(bytes.data(), size_t(bytes.size()));
}

std::optional<QList<DiffLine>> lineDiff(Platform::FileSystem &fileSystem, const QString &left,
                                        const QString &right, std::stop_token stop)
{
    const auto readText = [&](const QString &path) -> std::optional<DiffTextFile> {
        const std::unique_ptr<DiffDiskFile> file = DiffDiskFile::open(fileSystem, path);
        if (!file)
            return std::nullopt;
        return DiffTextFile::read(*file, stop);
    };
    auto a = readText(left);
    if (!a)
        return std::nullopt;
    auto b = readText(right);
    if (!b)
        return std::nullopt;
    const DiffSymbols symbols = diffSymbols(*a, *b);
    const auto steps = diffSteps(symbols.left, symbols.right, symbols.count);
    if (!steps || stop.stop_requested())
        return std::nullopt;
    const auto text = [](const DiffTextFile &file) {
        return [&file](qsizetype i) -> QString {
            // A byte-order mark at the start belongs to the line; this decoder keeps it.
            QStringDecoder decode(QStringDecoder::Utf8,
                                  QStringDecoder::Flag::Stateless |
                                      QStringDecoder::Flag::ConvertInitialBom);
            const std::string_view line = file.line(size_t(i));
            return decode(QByteArrayView(line.data(), qsizetype(line.size())));
        };
    };
    // The texts of one side are made while the bytes of the other are already let go,
    // so that two large files are never held as bytes and as texts all at once.
    QList<DiffLine> lines = diffLines(*steps, text(*a), {});
    a.reset();
    setAddedTexts(lines, text(*b));
    return lines;
}

bool sameContents(DiffFileReader *a, DiffFileReader *b, std::stop_token stop)
{
    if (!a || !b || a->size() != b->size())
        return false;
    thread_local ChunkBuffers buffers;
    if (!buffers.ready())
        return false;
    while (!stop.stop_requested()) {
        const auto gotA = a->fill(buffers.left.get(), DiffLimits::comparisonChunk);
        const auto gotB = b->fill(buffers.right.get(), DiffLimits::comparisonChunk);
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
    return false;
}

bool filesHaveSameContents(Platform::FileSystem &fileSystem, const QString &left,
                           const QString &right, std::stop_token stop)
{
    const std::unique_ptr<DiffDiskFile> a = DiffDiskFile::open(fileSystem, left);
    const std::unique_ptr<DiffDiskFile> b = DiffDiskFile::open(fileSystem, right);
    return sameContents(a.get(), b.get(), stop);
}

} // namespace Tools
