#include "core/shared_thumbnails.h"

#include "core/picture_reader.h"
#include "core/url_path.h"

#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "platform/private_file.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QStandardPaths>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <limits>
#include <optional>

namespace Core {

namespace {

constexpr std::array<SharedSize, 4> sharedSizes{
    {normalSharedSize, largeSharedSize, {512, "x-large"}, {1024, "xx-large"}}};

// Failures are recorded per program and version: another program, or a later version
// of this one, may well make a thumbnail of the file.
QString failureFolder(const QString &cacheFolder)
{
    return cacheFolder + QStringLiteral("/fail/velmora-" VELMORA_VERSION);
}

QString entryName(const QByteArray &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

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

// The entry at `file`, open and wound back to its start, when it records this version of
// the file.
std::unique_ptr<QFile> freshEntry(Platform::FileSystem &fileSystem, const QString &file,
                                  const QByteArray &uri, qint64 modifiedSeconds)
{
    auto entry = Platform::openRegularQFile(fileSystem, file);
    if (!entry)
        return nullptr;
    const QHash<QByteArray, QByteArray> text = pngTextEntries(*entry);
    if (text.value("Thumb::URI") != uri ||
        text.value("Thumb::MTime") != QByteArray::number(modifiedSeconds) || !entry->seek(0))
        return nullptr;
    return entry;
}

std::optional<qint64> modifiedSecondsOf(Platform::FileSystem &fileSystem, const QString &path)
{
    Platform::EntryStatus status;
    if (fileSystem.status(path, Platform::Links::Follow, status) != 0 || !status.isRegularFile())
        return std::nullopt;
    return status.modified / 1'000'000'000;
}

// Shared thumbnails are small; this only guards against a damaged one.
constexpr qint64 sharedThumbnailBudget = qint64(64) << 20;

void writeEntry(const QString &cacheFolder, const QString &folder, const QString &path,
                qint64 modifiedSeconds, QImage picture)
{
    const QByteArray uri = sharedThumbnailUri(path);
    picture.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
    picture.setText(QStringLiteral("Thumb::MTime"), QString::number(modifiedSeconds));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(picture))
        return;
    // The folders are the user's alone, as the standard asks; an entry that cannot
    // be written is only missing.
    if (!Platform::ensurePrivateFolder(cacheFolder) ||
        !Platform::ensurePrivateFolder(QFileInfo(folder).path()) ||
        !Platform::ensurePrivateFolder(folder))
        return;
    (void)Platform::writePrivateFile(folder, entryName(uri), png, Platform::Durability::Unsynced);
}

bool isTrashFolderName(const QString &name)
{
    return name == u".Trash" || name.startsWith(QStringLiteral(".Trash-"));
}

} // namespace

SharedThumbnailPlaces SharedThumbnailPlaces::standard()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                QStringLiteral("/thumbnails"),
            QDir::homePath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QStringLiteral("/Trash")};
}

QByteArray sharedThumbnailUri(const QString &path)
{
    static const QByteArray kept = QByteArrayLiteral("-_.!~*'()&=+,@:$/");
    return QByteArrayLiteral("file://") +
           Platform::PathCodec::encode(path).toPercentEncoding(kept, {}, '%');
}

Result<QImage> readSharedThumbnail(Platform::FileSystem &fileSystem, const QString &cacheFolder,
                                   const QString &path, int edge)
{
    // The file's status, not the file: reading a shared thumbnail never opens the file.
    const std::optional<qint64> modified = modifiedSecondsOf(fileSystem, path);
    if (!modified)
        return fail(QStringLiteral("not a readable regular file"), errno);
    const QByteArray uri = sharedThumbnailUri(path);
    const QString name = entryName(uri);
    for (const SharedSize &size : sharedSizes) {
        if (size.edge < edge)
            continue;
        const auto entry = freshEntry(fileSystem,
                                      cacheFolder + QLatin1Char('/') + QLatin1String(size.folder) +
                                          QLatin1Char('/') + name,
                                      uri, *modified);
        if (!entry)
            continue;
        if (auto image = readPicture(
                *entry, {edge, std::numeric_limits<qint64>::max(), sharedThumbnailBudget}))
            return image;
    }
    return fail(QStringLiteral("no shared thumbnail"));
}

bool mayShareThumbnail(Platform::FileSystem &fileSystem, const SharedThumbnailPlaces &places,
                       const QString &path)
{
    if (places.cacheFolder.isEmpty() || UrlPath::isDescendant(path, places.cacheFolder) ||
        (!places.trashFolder.isEmpty() && UrlPath::isDescendant(path, places.trashFolder)))
        return false;
    const QString home = UrlPath::standardized(places.homeFolder);
    for (auto folder = UrlPath::parentFolder(path); folder && *folder != u"/";
         folder = UrlPath::parentFolder(*folder)) {
        if (isTrashFolderName(QFileInfo(*folder).fileName()))
            return false;
        if (*folder == home || UrlPath::isDescendant(home, *folder))
            continue;
        Platform::EntryStatus status;
        if (fileSystem.status(*folder, Platform::Links::Follow, status) != 0 ||
            (status.mode & 077) == 0)
            return false;
    }
    return true;
}

void writeSharedThumbnail(const QString &cacheFolder, SharedSize size, const QString &path,
                          qint64 modifiedSeconds, const QImage &picture)
{
    writeEntry(cacheFolder, cacheFolder + QLatin1Char('/') + QLatin1String(size.folder), path,
               modifiedSeconds, fitPicture(picture, {size.edge}));
}

void writeSharedFailure(const QString &cacheFolder, const QString &path, qint64 modifiedSeconds)
{
    QImage empty(1, 1, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    writeEntry(cacheFolder, failureFolder(cacheFolder), path, modifiedSeconds, empty);
}

bool hasSharedFailure(Platform::FileSystem &fileSystem, const QString &cacheFolder,
                      const QString &path, qint64 modifiedSeconds)
{
    const QByteArray uri = sharedThumbnailUri(path);
    return freshEntry(fileSystem, failureFolder(cacheFolder) + QLatin1Char('/') + entryName(uri),
                      uri, modifiedSeconds) != nullptr;
}

} // namespace Core
