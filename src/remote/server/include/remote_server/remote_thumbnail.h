#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace Platform {
class FileSystem;
}

namespace Remote::Server {

// A thumbnail of a picture file read with the image plugins, scaled while it is decoded
// to fit `bound`. Only regular files are opened, and pictures whose decoded size would
// take more memory than a preview deserves are refused. A null image when none can be
// made. Safe on worker threads.
QImage readerThumbnail(Platform::FileSystem &fileSystem, const QString &path, QSize bound);

// The thumbnail as a JPEG of at most the image preview limit: each size is tried at
// falling qualities, then the size shrinks by a quarter, up to five times or until a
// side falls under 64 pixels; as a last resort the smallest size at the lowest quality,
// whatever its length. Transparent parts come out white. Nothing when no JPEG can be
// made.
std::optional<QByteArray> previewJpeg(const QImage &image);

} // namespace Remote::Server
