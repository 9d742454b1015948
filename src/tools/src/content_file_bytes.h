#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace Platform {
class FileSystem;
}

namespace Tools {

// Files larger than this are not read for their contents at all.
inline constexpr qint64 contentsSizeCap = 64 * 1024 * 1024;

// The regular file at `path` of at most contentsSizeCap bytes, open for reading; null for
// anything else (a FIFO or device is never waited on, a link is followed to its file).
std::unique_ptr<QFile> openContentsFile(Platform::FileSystem &fileSystem, const QString &path);

} // namespace Tools
