#pragma once

#include "core/file_metadata.h"

#include <QByteArray>

#include <optional>

namespace Core {

// The EXIF facts of an image file other than JPEG (TIFF, PNG, WebP, HEIC and the raw
// formats built on TIFF), from the bytes given: the start of the file. None when the
// bytes hold no image that carries EXIF, or a damaged one.
std::optional<ExifFacts> readContainerExif(const QByteArray &bytes);

} // namespace Core
