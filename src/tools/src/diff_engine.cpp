#include "tools/diff_engine.h"

#include "diff_file_reader.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Tools {

namespace {

// A byte-order mark stays part of the first line: a file with one and a file without
// one differ, and the diff must not call them identical.
std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The whole file as lines, counted while it is read: reading stops as soon as the line
// limit or the size limit is passed. None for a file that is not a readable regular
// file, passes a limit or is not UTF-8.
std::optional<QStringList> readLines(const QString &path)
{
    DiffFileReader file(path);
    if (!file.isOpen() || file.size() > DiffLimits::maxTextBytes)
        return std::nullopt;
    constexpr qint64 chunk = 64 * 1024;
    QByteArray bytes;
    qsizetype lineFeeds = 0;
    while (true) {
        const qsizetype at = bytes.size();
        if (at + chunk > DiffLimits::maxTextBytes + 1)
            return std::nullopt;
        bytes.resize(at + chunk);
        const auto got = file.fill(bytes.data() + at, chunk);
        if (!got)
            return std::nullopt;
        bytes.resize(at + *got);
        lineFeeds += std::count(bytes.cbegin() + at, bytes.cend(), '\n');
        // n line feeds make n + 1 lines.
        if (lineFeeds + 1 > DiffLimits::maxLines)
            return std::nullopt;
        if (*got < chunk)
            break;
    }
    const auto text = decodeUtf8(bytes);
    if (!text)
        return std::nullopt;
    return text->split(QLatin1Char('\n'));
}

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
    DiffFileReader file(path);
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
    return decodeUtf8(bytes).has_value();
}

std::optional<QList<DiffLine>> lineDiff(const QString &left, const QString &right)
{
    const auto a = readLines(left);
    if (!a)
        return std::nullopt;
    const auto b = readLines(right);
    if (!b)
        return std::nullopt;
    return lcsDiff(*a, *b);
}

bool filesHaveSameContents(const QString &left, const QString &right)
{
    DiffFileReader a(left);
    DiffFileReader b(right);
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
        if (*gotA == 0)
            return true;
    }
}

} // namespace Tools
