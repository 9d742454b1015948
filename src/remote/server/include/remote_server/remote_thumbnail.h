#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace Remote::Server {

// The thumbnail as a JPEG of at most the image preview limit: each size is tried at
// falling qualities, then the size shrinks by a quarter, up to five times or until a
// side falls under 64 pixels; as a last resort the smallest size at the lowest quality,
// whatever its length. Transparent parts come out white. Nothing when no JPEG can be
// made.
std::optional<QByteArray> previewJpeg(const QImage &image);

} // namespace Remote::Server
