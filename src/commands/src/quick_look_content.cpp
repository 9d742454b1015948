#include "commands/quick_look_content.h"

#include "core/mime_comment.h"
#include "core/thumbnail_maker.h"
#include "platform/file_system.h"

#include <QMimeDatabase>
#include <QStringDecoder>

#include <algorithm>

namespace Commands {

namespace {

bool isMedia(const QMimeType &type)
{
    return type.name().startsWith(u"audio/") || type.name().startsWith(u"video/");
}

bool isText(const QMimeType &type)
{
    return type.inherits(QStringLiteral("text/plain"));
}

bool mayBePicture(const QMimeType &type)
{
    return type.name().startsWith(u"image/") || type.name() == u"application/pdf";
}

// The start of a regular file, or none when it is no regular file or cannot be read.
std::optional<QByteArray> readStart(Platform::FileSystem &fileSystem, const QString &path,
                                    qint64 cap, bool &truncated)
{
    const auto file = Platform::openRegularQFile(fileSystem, path);
    if (!file)
        return std::nullopt;
    QByteArray bytes = file->read(cap + 1);
    if (file->error() != QFileDevice::NoError)
        return std::nullopt;
    truncated = bytes.size() > cap;
    bytes.truncate(cap);
    return bytes;
}

QString decodeText(const QByteArray &bytes, bool truncated)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    // A cut in the middle of a character leaves one replacement character at the end.
    if (truncated && text.endsWith(QChar::ReplacementCharacter))
        text.chop(1);
    return text;
}

// The item's own status, its link followed, through the file system: the toolkit's file
// classes would look up another item for a name that is not UTF-8.
std::optional<Platform::EntryStatus> statusOf(Platform::FileSystem &fileSystem, const QString &path)
{
    Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(path, Platform::Links::Follow);
    if (!status)
        return std::nullopt;
    return *status;
}

void readCard(Platform::FileSystem &fileSystem, const QString &path, const QMimeType &type,
              const std::optional<Platform::EntryStatus> &status, PreviewContent &content)
{
    content.isFolder = status && status->isDirectory();
    content.kindText = content.isFolder ? QString() : Core::mimeComment(type);
    if (status && status->isRegularFile())
        content.size = status->size;
    if (content.isFolder)
        return;
    if (isMedia(type))
        content.duration = Core::mediaDuration(fileSystem, path);
    content.pixelSize = Core::imagePixelSizeText(fileSystem, path);
    content.exif = Core::readExif(fileSystem, path);
}

} // namespace

PreviewContent loadPreviewContent(Platform::FileSystem &fileSystem, const PreviewItem &item,
                                  int pictureEdge)
{
    PreviewContent content;
    content.name = item.title;
    bool truncated = false;
    if (item.isRenderedPage) {
        // The toolkit parses a page on the main thread at about a megabyte a second, so
        // of a long document only the start is shown, cut between two blocks.
        if (auto page = readStart(fileSystem, item.path, previewPageBytes, truncated)) {
            if (truncated)
                page->truncate(std::max<qsizetype>(page->lastIndexOf('\n'), 0));
            content.kind = PreviewContent::Kind::Page;
            content.html = QString::fromUtf8(*page);
            content.truncated = truncated;
        }
        return content;
    }
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(item.path, QMimeDatabase::MatchExtension);
    const std::optional<Platform::EntryStatus> status = statusOf(fileSystem, item.path);
    const bool isFile = status && status->isRegularFile();
    // A FIFO, device or socket is never opened, whatever its name says.
    if (isFile && mayBePicture(type)) {
        Core::ThumbnailOptions options;
        options.memoryBudget = qint64(256) << 20;
        if (auto picture = Core::makeThumbnail(fileSystem, item.path, pictureEdge, options)) {
            content.kind = PreviewContent::Kind::Picture;
            content.picture = std::move(*picture);
            return content;
        }
    }
    if (isFile && isText(type)) {
        const auto bytes = readStart(fileSystem, item.path, previewTextBytes, truncated);
        if (bytes && !bytes->contains('\0')) {
            content.kind = PreviewContent::Kind::Text;
            content.text = decodeText(*bytes, truncated);
            content.truncated = truncated;
            return content;
        }
    }
    readCard(fileSystem, item.path, type, status, content);
    return content;
}

bool isOpenablePreviewLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

} // namespace Commands
