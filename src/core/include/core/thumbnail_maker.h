#pragma once

#include "core/result.h"

#include <QByteArray>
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
    // The desktop's shared thumbnail folder ($XDG_CACHE_HOME/thumbnails), read but never
    // written; empty: it is not consulted.
    QString sharedCacheFolder;
    // The most memory one thumbnail may take while it is made, in bytes.
    qint64 memoryBudget = qint64(64) << 20;
    // The longest a PDF page may take to draw.
    std::chrono::milliseconds pageBudget = std::chrono::seconds(2);
    // Asked for when the application quits: a PDF page being drawn is given up.
    std::stop_token stop;
};

// The link the desktop's shared thumbnails are filed under: "file://" and the path's
// bytes with everything but letters, digits and -_.!~*'()&=+,@:$/ percent-encoded.
QByteArray sharedThumbnailUri(const QString &path);

// A thumbnail of the file at `path` that fits into `edge` by `edge` pixels (smaller
// pictures keep their size): first a fresh one from the shared thumbnail folder, else
// the picture itself, else page 1 of a PDF. Only regular files are read. A failure
// says why; no file is written. Safe on any thread.
Result<QImage> makeThumbnail(Platform::FileSystem &fileSystem, const QString &path, int edge,
                             const ThumbnailOptions &options);

// The shared thumbnail of `path` at least `edge` pixels large (normal 128, large 256,
// x-large 512, xx-large 1024), when its recorded link and modification time still match
// the file; scaled to fit `edge`.
Result<QImage> readSharedThumbnail(Platform::FileSystem &fileSystem, const QString &cacheFolder,
                                   const QString &path, int edge);

} // namespace Core
