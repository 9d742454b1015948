#pragma once

#include "core/result.h"
#include "core/shared_thumbnails.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <stop_token>

namespace Platform {
class FileSystem;
}

namespace Core {

// How a thumbnail is made from a file. Pictures are decoded straight at the size asked
// for where the format allows it, and what decoding would cost is judged from the
// declared size before anything is decoded, so a small file that claims a huge picture
// is refused. A PDF page that takes too long to draw is given up, so that a hostile
// page cannot hold a worker.
struct ThumbnailOptions
{
    // The desktop's shared thumbnails: read first, and what is made is filed there for
    // the files that may have shared thumbnails (see shared_thumbnails.h). Without a
    // cache folder they are neither read nor written.
    SharedThumbnailPlaces shared;
    // The most memory one thumbnail may take while it is made, in bytes.
    qint64 memoryBudget = qint64(64) << 20;
    // The longest a PDF page may take to draw.
    std::chrono::milliseconds pageBudget = std::chrono::seconds(2);
    // Asked for when the application quits: a PDF page being drawn is given up.
    std::stop_token stop;
};

// A thumbnail of the file at `path` that fits into `edge` by `edge` pixels (smaller
// pictures keep their size): first a fresh one from the shared thumbnail folder, else
// the picture itself, else page 1 of a PDF. Only regular files are read. What is made
// from a file that may have shared thumbnails is filed there, made at the shared size
// (normal for up to 128 pixels, large for up to 256) so that it serves later starts and
// other programs; a picture or PDF found damaged is recorded as failed and not decoded
// again until it changes. A failure says why. Safe on any thread.
Result<QImage> makeThumbnail(Platform::FileSystem &fileSystem, const QString &path, int edge,
                             const ThumbnailOptions &options);

} // namespace Core
