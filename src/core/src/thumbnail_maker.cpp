#include "core/thumbnail_maker.h"

#include "core/loaded_module.h"
#include "core/picture_reader.h"

#include "pdf_first_page.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>

namespace Core {

namespace {

// A regular file opened for reading; anything else (a folder, a FIFO, a device) is
// refused before a read could block or wander.
Result<std::unique_ptr<QFile>> openRegularFile(Platform::FileSystem &fileSystem,
                                               const QString &path)
{
    auto file = Platform::openRegularQFile(fileSystem, path);
    if (!file)
        return fail(QStringLiteral("not a readable regular file"), errno);
    return file;
}

// The module that draws PDF pages, loaded on the first call; null when it cannot be
// found, and PDFs then get no thumbnail.
Detail::RenderFirstPdfPage pdfPageRenderer()
{
    static const auto renderer = reinterpret_cast<Detail::RenderFirstPdfPage>(
        loadedModuleEntry("velmora-pdf.so", VELMORA_PDF_MODULE, Detail::renderFirstPdfPageSymbol));
    return renderer;
}

Result<QImage> renderFirstPage(QIODevice &device, int edge, std::chrono::milliseconds budget,
                               const std::stop_token &stop)
{
    const Detail::RenderFirstPdfPage render = pdfPageRenderer();
    if (!render)
        return fail(QStringLiteral("PDF pages cannot be drawn: the velmora-pdf module is missing"));
    QImage image;
    QString error;
    if (!render(&device, edge, budget.count(), &stop, &image, &error))
        return fail(error);
    return fitPicture(std::move(image), {edge});
}

bool looksLikePdf(QIODevice &device)
{
    // Readers accept the header anywhere in the first kilobyte.
    return device.peek(1024).contains("%PDF-");
}

constexpr std::array<std::pair<int, const char *>, 4> sharedSizes{
    {{128, "normal"}, {256, "large"}, {512, "x-large"}, {1024, "xx-large"}}};

// A zlib stream of a PNG text entry, which is never large in a thumbnail.
QByteArray inflateText(QByteArrayView compressed)
{
    QByteArray framed("\x00\x00\x10\x00", 4); // the size the toolkit's inflater starts with
    framed.append(compressed.data(), compressed.size());
    return qUncompress(framed);
}

// The value of a tEXt, zTXt or iTXt chunk's data, with its keyword.
std::optional<std::pair<QByteArray, QByteArray>> textEntry(const QByteArray &type,
                                                           const QByteArray &data)
{
    const qsizetype split = data.indexOf('\0');
    if (split <= 0)
        return std::nullopt;
    const QByteArray key = data.left(split);
    if (type == "tEXt")
        return std::pair(key, data.mid(split + 1));
    if (type == "zTXt") {
        if (split + 2 > data.size())
            return std::nullopt;
        return std::pair(key, inflateText(QByteArrayView(data).sliced(split + 2)));
    }
    // iTXt: compression flag and method, then a language tag and a translated keyword.
    const qsizetype language = data.indexOf('\0', split + 3);
    const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
    if (translated < 0)
        return std::nullopt;
    const QByteArrayView text = QByteArrayView(data).sliced(translated + 1);
    return std::pair(key, data.at(split + 1) ? inflateText(text) : text.toByteArray());
}

// The text entries of a PNG file up to its picture data (where thumbnails keep them).
// The toolkit's reader splits keys at colons, and the keys here contain "::".
QHash<QByteArray, QByteArray> pngTextEntries(QIODevice &device)
{
    QHash<QByteArray, QByteArray> entries;
    if (device.read(8) != QByteArrayLiteral("\x89PNG\r\n\x1a\n"))
        return entries;
    // Thumbnails carry a few short entries; a damaged length must not make us read on.
    constexpr quint32 longestChunk = 64 * 1024;
    for (;;) {
        const QByteArray header = device.read(8);
        if (header.size() != 8)
            return entries;
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        if (type == "IDAT" || type == "IEND" || length > longestChunk)
            return entries;
        const QByteArray data = device.read(length);
        if (quint32(data.size()) != length || !device.skip(4)) // the checksum
            return entries;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            if (const auto entry = textEntry(type, data))
                entries.insert(entry->first, entry->second);
        }
    }
}

// Shared thumbnails are small; this only guards against a damaged one.
constexpr qint64 sharedThumbnailBudget = qint64(64) << 20;

} // namespace

QByteArray sharedThumbnailUri(const QString &path)
{
    static const QByteArray kept = QByteArrayLiteral("-_.!~*'()&=+,@:$/");
    return QByteArrayLiteral("file://") +
           Platform::PathCodec::encode(path).toPercentEncoding(kept, {}, '%');
}

Result<QImage> readSharedThumbnail(Platform::FileSystem &fileSystem, const QString &cacheFolder,
                                   const QString &path, int edge)
{
    auto source = openRegularFile(fileSystem, path);
    if (!source)
        return Unexpected{source.error()};
    const QByteArray uri = sharedThumbnailUri(path);
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
    const QByteArray mtime = QByteArray::number(
        (*source)->fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch());
    for (const auto &[size, folder] : sharedSizes) {
        if (size < edge)
            continue;
        auto thumb =
            openRegularFile(fileSystem, cacheFolder + QLatin1Char('/') + QLatin1String(folder) +
                                            QLatin1Char('/') + name);
        if (!thumb)
            continue;
        // A thumbnail of another file or of an older version of this one is stale.
        const QHash<QByteArray, QByteArray> text = pngTextEntries(**thumb);
        if (text.value("Thumb::URI") != uri || text.value("Thumb::MTime") != mtime ||
            !(*thumb)->seek(0))
            continue;
        if (auto image = readPicture(
                **thumb, {edge, std::numeric_limits<qint64>::max(), sharedThumbnailBudget}))
            return image;
    }
    return fail(QStringLiteral("no shared thumbnail"));
}

Result<QImage> makeThumbnail(Platform::FileSystem &fileSystem, const QString &path, int edge,
                             const ThumbnailOptions &options)
{
    if (edge < 1)
        return fail(QStringLiteral("no size"));
    if (!options.sharedCacheFolder.isEmpty()) {
        if (auto shared = readSharedThumbnail(fileSystem, options.sharedCacheFolder, path, edge))
            return shared;
    }
    auto opened = openRegularFile(fileSystem, path);
    if (!opened)
        return Unexpected{opened.error()};
    if (looksLikePdf(**opened))
        return renderFirstPage(**opened, edge, options.pageBudget, options.stop);
    return readPicture(**opened, {edge, std::numeric_limits<qint64>::max(), options.memoryBudget});
}

} // namespace Core
