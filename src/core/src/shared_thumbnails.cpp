#include "core/shared_thumbnails.h"

#include "core/picture_reader.h"
#include "core/url_path.h"

#include "png_chunks.h"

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

// The keys of the standard that tell which version of which file an entry was made of.
const QByteArray uriKey = QByteArrayLiteral("Thumb::URI");
const QByteArray modifiedKey = QByteArrayLiteral("Thumb::MTime");
const QByteArray sizeKey = QByteArrayLiteral("Thumb::Size");

// An entry carries a handful of chunks before its picture; one with far more, or with a
// text chunk longer than a link can be, is damaged or planted, and is read no further.
constexpr int chunksBeforePicture = 64;
constexpr quint32 longestTextChunk = 64 * 1024;
// The longest value of the keys read: a link to a path of the system's longest (4096
// bytes, each percent-encoded as three), or a number.
constexpr qsizetype longestValue = 16 * 1024;

// The value of a tEXt, zTXt or iTXt chunk's data whose key ends at `keyEnd`, when it is
// whole and at most longestValue bytes long once inflated.
std::optional<QByteArray> textValue(const QByteArray &type, const QByteArray &data,
                                    qsizetype keyEnd)
{
    const QByteArrayView view(data);
    if (type == "tEXt")
        return data.mid(keyEnd + 1);
    if (type == "zTXt") {
        // The compression method, always 0 (deflate), then the stream.
        if (keyEnd + 2 > data.size() || data.at(keyEnd + 1) != 0)
            return std::nullopt;
        return Detail::inflateAtMost(view.sliced(keyEnd + 2), longestValue);
    }
    // iTXt: a compression flag and method, a language tag and a translated key.
    const qsizetype language = data.indexOf('\0', keyEnd + 3);
    const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
    if (translated < 0)
        return std::nullopt;
    const QByteArrayView text = view.sliced(translated + 1);
    if (data.at(keyEnd + 1) == 0)
        return text.toByteArray();
    return Detail::inflateAtMost(text, longestValue);
}

// The values of the standard's version keys that an entry carries before its picture (where
// thumbnails keep them), each key at most once; none for an entry that is no PNG, is
// damaged, or goes past the bounds above. Other chunks are skipped unread, so a planted
// entry costs no more than its length. The toolkit's reader would inflate every text
// chunk, and split keys at colons, which these keys contain.
std::optional<QHash<QByteArray, QByteArray>> versionEntries(QIODevice &device)
{
    Detail::PngChunkWalk walk(device);
    QHash<QByteArray, QByteArray> entries;
    for (int i = 0; i < chunksBeforePicture; ++i) {
        const std::optional<Detail::PngChunk> chunk = walk.next();
        if (!chunk)
            return std::nullopt;
        if (chunk->isPictureData())
            return entries;
        if (chunk->type != "tEXt" && chunk->type != "zTXt" && chunk->type != "iTXt")
            continue;
        const std::optional<QByteArray> data = walk.data(longestTextChunk);
        if (!data)
            return std::nullopt;
        const QByteArray key = data->left(std::max<qsizetype>(data->indexOf('\0'), 0));
        if (key != uriKey && key != modifiedKey && key != sizeKey)
            continue;
        const std::optional<QByteArray> value = textValue(chunk->type, *data, key.size());
        if (!value || entries.contains(key))
            return std::nullopt;
        entries.insert(key, *value);
    }
    return std::nullopt;
}

// Whether the entries name this version of the file. The size is optional, as in the
// standard, and checked when present, as other readers do.
bool recordsVersion(const QHash<QByteArray, QByteArray> &entries, const QByteArray &uri,
                    const SharedVersion &version)
{
    return entries.value(uriKey) == uri &&
           entries.value(modifiedKey) == QByteArray::number(version.modifiedSeconds) &&
           (!entries.contains(sizeKey) ||
            entries.value(sizeKey) == QByteArray::number(version.bytes));
}

// The entry at `file`, open and wound back to its start, when it records this version of
// the file.
std::unique_ptr<QFile> freshEntry(Platform::FileSystem &fileSystem, const QString &file,
                                  const QByteArray &uri, const SharedVersion &version)
{
    auto entry = Platform::openRegularQFile(fileSystem, file);
    if (!entry)
        return nullptr;
    const std::optional<QHash<QByteArray, QByteArray>> entries = versionEntries(*entry);
    if (!entries || !recordsVersion(*entries, uri, version) || !entry->seek(0))
        return nullptr;
    return entry;
}

std::optional<SharedVersion> versionOf(Platform::FileSystem &fileSystem, const QString &path)
{
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(path, Platform::Links::Follow);
    if (!status || !status->isRegularFile())
        return std::nullopt;
    return SharedVersion::of(*status);
}

// Shared thumbnails are small; this only guards against a damaged one.
constexpr qint64 sharedThumbnailBudget = qint64(64) << 20;

// The PNG stream with the text the standard asks for as plain tEXt chunks right after the
// header, and no other text: readers of other programs look for the keys in tEXt chunks
// only, and text the picture brought from its own file has no place in its thumbnail.
QByteArray withVersionText(const QByteArray &png, const QByteArray &uri,
                           const SharedVersion &version)
{
    QByteArray written = png.first(8);
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    Detail::PngChunkWalk walk(buffer);
    while (const std::optional<Detail::PngChunk> chunk = walk.next()) {
        if (chunk->type == "tEXt" || chunk->type == "zTXt" || chunk->type == "iTXt")
            continue;
        const std::optional<QByteArray> data = walk.data(quint32(png.size()));
        if (!data)
            return {};
        written += Detail::pngChunk(chunk->type, *data);
        if (chunk->type == "IHDR") {
            for (const auto &[key, value] :
                 {std::pair(uriKey, uri),
                  std::pair(modifiedKey, QByteArray::number(version.modifiedSeconds)),
                  std::pair(sizeKey, QByteArray::number(version.bytes)),
                  std::pair(QByteArrayLiteral("Software"), QByteArrayLiteral("Velmora"))})
                written += Detail::pngChunk("tEXt", QByteArray(key + '\0' + value));
        }
    }
    return written;
}

void writeEntry(const QString &cacheFolder, const QString &folder, const QString &path,
                const SharedVersion &version, const QImage &picture)
{
    const QByteArray uri = sharedThumbnailUri(path);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(picture))
        return;
    png = withVersionText(png, uri, version);
    // The folders are the user's alone, as the standard asks; an entry that cannot
    // be written is only missing.
    if (png.isEmpty() || !Platform::ensurePrivateFolder(cacheFolder) ||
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

SharedVersion SharedVersion::of(const Platform::EntryStatus &status)
{
    return {status.modified / 1'000'000'000, status.size};
}

Result<QImage> readSharedThumbnail(Platform::FileSystem &fileSystem, const QString &cacheFolder,
                                   const QString &path, int edge)
{
    // The file's status, not the file: reading a shared thumbnail never opens the file.
    const std::optional<SharedVersion> version = versionOf(fileSystem, path);
    if (!version)
        return fail(QStringLiteral("not a readable regular file"), errno);
    const QByteArray uri = sharedThumbnailUri(path);
    const QString name = entryName(uri);
    for (const SharedSize &size : sharedSizes) {
        if (size.edge < edge)
            continue;
        const auto entry = freshEntry(fileSystem,
                                      cacheFolder + QLatin1Char('/') + QLatin1String(size.folder) +
                                          QLatin1Char('/') + name,
                                      uri, *version);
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
        const Platform::Result<Platform::EntryStatus> status =
            fileSystem.status(*folder, Platform::Links::Follow);
        if (!status || (status->mode & 077) == 0)
            return false;
    }
    return true;
}

void writeSharedThumbnail(const QString &cacheFolder, SharedSize size, const QString &path,
                          const SharedVersion &version, const QImage &picture)
{
    writeEntry(cacheFolder, cacheFolder + QLatin1Char('/') + QLatin1String(size.folder), path,
               version, fitPicture(picture, {size.edge}));
}

void writeSharedFailure(const QString &cacheFolder, const QString &path,
                        const SharedVersion &version)
{
    QImage empty(1, 1, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    writeEntry(cacheFolder, failureFolder(cacheFolder), path, version, empty);
}

bool hasSharedFailure(Platform::FileSystem &fileSystem, const QString &cacheFolder,
                      const QString &path, const SharedVersion &version)
{
    const QByteArray uri = sharedThumbnailUri(path);
    return freshEntry(fileSystem, failureFolder(cacheFolder) + QLatin1Char('/') + entryName(uri),
                      uri, version) != nullptr;
}

} // namespace Core
