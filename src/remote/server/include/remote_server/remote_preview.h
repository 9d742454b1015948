#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace Platform {
class FileSystem;
}

namespace Remote::Server {

// What a preview for a companion came to. It is worked out on a worker thread; the file
// provider turns it into the reply, with its texts in the user's language, on the main
// thread.
struct RemotePreviewOutcome
{
    enum class Kind
    {
        Text,
        Image,
        CannotOpen, // missing, a folder, a FIFO or device, or unreadable
        NoPreview   // no thumbnail, or no JPEG could be made of it
    };

    Kind kind = Kind::CannotOpen;
    QString text;
    bool truncated = false;
    QByteArray jpeg;

    bool operator==(const RemotePreviewOutcome &) const = default;
};

// Makes an image of the file at `path` no larger than `bound`; a null image when it
// cannot. Called on worker threads, so it must touch nothing shared.
using RemoteThumbnailer = std::function<QImage(const QString &path, QSize bound)>;

// How a preview reads and sizes a file.
namespace RemotePreviewLimits {
// Enough of the head to tell text from binary data.
inline constexpr qsizetype headBytes = 8192;
// The thumbnail asked for: large enough for a tablet's screen.
inline constexpr QSize thumbnailBound{1400, 1400};
} // namespace RemotePreviewLimits

// The preview of the file at `path`: text when its head reads as UTF-8 and its name is
// not one of the image types, otherwise a JPEG of its thumbnail. Only a regular file is
// opened, and the open never waits (a FIFO or a device is refused). May block on the
// disk: run it on a worker thread.
RemotePreviewOutcome makeRemotePreview(Platform::FileSystem &fileSystem, const QString &path,
                                       const RemoteThumbnailer &thumbnailer);

// Whether the name's extension, in any letter case, marks a file that is always previewed
// as an image (pictures, documents, films), even when its bytes are text.
bool isImagePreviewPath(const QString &path);

// The length of the longest prefix that is whole, well-formed UTF-8.
qsizetype validUtf8Prefix(QByteArrayView bytes);
// Text has no zero byte and reads as UTF-8, allowing for a character cut at the end of
// the head.
bool looksLikeText(QByteArrayView head);

struct TextPrefix
{
    QString text;
    bool truncated = false;
};
// At most `limit` bytes of `data` as text, ending before a character cut at the limit or
// before the first bytes that are not UTF-8; truncated when anything was left out.
TextPrefix decodeTextPrefix(const QByteArray &data, qsizetype limit);

} // namespace Remote::Server
