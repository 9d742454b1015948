#include "remote_server/remote_preview.h"

#include "platform/file_system.h"
#include "remote_protocol/remote_limits.h"
#include "remote_server/remote_thumbnail.h"

#include <QSet>

namespace Remote::Server {

namespace {

using Kind = RemotePreviewOutcome::Kind;

// Whether `byte` continues a multi-byte character.
bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed character at the start of `bytes`, or 0 when it is
// malformed or cut off. The ranges are those of well-formed UTF-8: no overlong forms,
// no surrogates, nothing above U+10FFFF.
qsizetype characterLength(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!isContinuation(at(i)))
            return 0;
    }
    return length;
}

// The extensions of pictures, documents and films: their thumbnail says more than
// their bytes, even where those bytes are text (SVG, RTF).
const QSet<QString> &imageExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("pdf"),   QStringLiteral("png"),     QStringLiteral("jpg"),
        QStringLiteral("jpeg"),  QStringLiteral("gif"),     QStringLiteral("heic"),
        QStringLiteral("heif"),  QStringLiteral("webp"),    QStringLiteral("tif"),
        QStringLiteral("tiff"),  QStringLiteral("bmp"),     QStringLiteral("svg"),
        QStringLiteral("icns"),  QStringLiteral("ico"),     QStringLiteral("psd"),
        QStringLiteral("ai"),    QStringLiteral("sketch"),  QStringLiteral("key"),
        QStringLiteral("pages"), QStringLiteral("numbers"), QStringLiteral("doc"),
        QStringLiteral("docx"),  QStringLiteral("xls"),     QStringLiteral("xlsx"),
        QStringLiteral("ppt"),   QStringLiteral("pptx"),    QStringLiteral("rtf"),
        QStringLiteral("rtfd"),  QStringLiteral("mp4"),     QStringLiteral("mov"),
        QStringLiteral("m4v"),   QStringLiteral("avi"),     QStringLiteral("mkv"),
    };
    return extensions;
}

RemotePreviewOutcome imagePreview(const QString &path, const RemoteThumbnailer &thumbnailer)
{
    const QImage image =
        thumbnailer ? thumbnailer(path, RemotePreviewLimits::thumbnailBound) : QImage();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {Kind::NoPreview, {}, false, {}};
    auto jpeg = previewJpeg(image);
    if (!jpeg)
        return {Kind::NoPreview, {}, false, {}};
    return {Kind::Image, {}, false, std::move(*jpeg)};
}

} // namespace

qsizetype validUtf8Prefix(QByteArrayView bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = characterLength(bytes.sliced(at));
        if (length == 0)
            break;
        at += length;
    }
    return at;
}

bool looksLikeText(QByteArrayView head)
{
    if (head.contains('\0'))
        return false;
    // The head is cut at a fixed length, so up to three bytes of its last character
    // may be missing.
    return validUtf8Prefix(head) >= head.size() - 3;
}

TextPrefix decodeTextPrefix(const QByteArray &data, qsizetype limit)
{
    const QByteArrayView kept = QByteArrayView(data).first(std::min(data.size(), limit));
    const qsizetype length = validUtf8Prefix(kept);
    return {QString::fromUtf8(kept.first(length)), length < data.size()};
}

bool isImagePreviewPath(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return imageExtensions().contains(name.sliced(dot + 1).toLower());
}

RemotePreviewOutcome makeRemotePreview(Platform::FileSystem &fileSystem, const QString &path,
                                       const RemoteThumbnailer &thumbnailer)
{
    // Only a regular file is opened, so a FIFO or a device never blocks the read.
    const auto file = Platform::openRegularQFile(fileSystem, path);
    if (!file)
        return {};
    const QByteArray head = file->read(RemotePreviewLimits::headBytes);
    if (isImagePreviewPath(path) || !looksLikeText(head))
        return imagePreview(path, thumbnailer);
    // One byte beyond the limit tells a longer file from one that fits exactly.
    constexpr qsizetype limit = Protocol::RemotePreviewLimit::maxTextBytes;
    const QByteArray data = head + file->read(limit + 1 - head.size());
    TextPrefix prefix = decodeTextPrefix(data, limit);
    return {Kind::Text, std::move(prefix.text), prefix.truncated, {}};
}

} // namespace Remote::Server
