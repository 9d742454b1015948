/*
 * Reads a file's bytes under a size cap and decodes them into an image for recognition. HEIC and
 * HEIF bytes first go through a decoder found in a separately loaded module. Any other bytes, or
 * those it fails on, go to Core::readPicture. Both paths use one budget of edge, pixels and
 * memory.
 */
#include "content_file_bytes.h"

#include "tools/content_text_reader.h"

#include "contents_module.h"
#include "core/loaded_module.h"
#include "core/picture_reader.h"
#include "platform/file_system.h"

#include <QBuffer>
#include <QFile>

#include <memory>

namespace Tools {
namespace {

constexpr Core::PictureBudget recognitionBudget{ContentsTextReader::recognitionEdge,
                                                ContentsTextReader::recognitionPixels,
                                                ContentsTextReader::pictureMemory};

QSize fittedForRecognition(QSize full)
{
    return Core::fittedPictureSize(full, recognitionBudget);
}

QImage decodeHeif(const QByteArray &bytes)
{
    // Static, so the entry is looked up once per process. A missing entry makes every call return
    // a null image.
    static const auto decode = reinterpret_cast<Detail::DecodeHeif>(Core::loadedModuleEntry(
        "velmora-contents.so", VELMORA_CONTENTS_MODULE, Detail::decodeHeifSymbol));
    QImage image;
    if (!decode || !decode(&bytes, recognitionBudget.memory, fittedForRecognition, &image))
        return {};
    return image;
}

} // namespace

std::optional<QByteArray> readContentsFile(Platform::FileSystem &fileSystem, const QString &path,
                                           qint64 longest)
{
    const std::unique_ptr<QFile> file = Platform::openRegularQFile(fileSystem, path);
    // A file already over the cap is rejected before any byte is read.
    if (!file || file->size() > contentsSizeCap)
        return std::nullopt;
    // The size is read once more while reading: a file that grew meanwhile stays capped.
    const bool whole = longest >= contentsSizeCap;
    // Reading one byte past the cap catches growth after the size check. A file grown to cap+1
    // bytes returns cap+1, which the next check rejects. A smaller longest reads only that prefix.
    QByteArray bytes = file->read(whole ? contentsSizeCap + 1 : longest);
    if (bytes.size() > contentsSizeCap || file->error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QImage decodeContentsImage(const QByteArray &bytes, const QString &extension)
{
    // Only the exact lowercase extensions take this path. A null result falls through to the
    // generic reader.
    if (extension == QStringLiteral("heic") || extension == QStringLiteral("heif"))
        if (QImage image = decodeHeif(bytes); !image.isNull())
            return image;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Core::readPicture(buffer, recognitionBudget).value_or(QImage());
}

} // namespace Tools
