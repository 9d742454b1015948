#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace Platform {
class FileSystem;
}

namespace Tools {

// Files larger than this are not read for their contents at all.
inline constexpr qint64 contentsSizeCap = 64 * 1024 * 1024;

// The contents of a regular file of at most contentsSizeCap bytes, its first `longest`
// bytes when it is longer; none for anything else (a FIFO or device is never waited on, a
// link is followed to its file).
std::optional<QByteArray> readContentsFile(Platform::FileSystem &fileSystem, const QString &path,
                                           qint64 longest = contentsSizeCap);

// An image decoded from a file's bytes for recognition: the formats of Qt's image
// readers, and HEIC and HEIF through libheif, scaled down to the recognition's pixels and
// edge where larger. Null when the bytes are no image the readers know, or decoding them
// would take more than the reader's picture memory.
QImage decodeContentsImage(const QByteArray &bytes, const QString &extension);

} // namespace Tools
