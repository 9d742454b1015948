#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {
class FileSystem;
struct EntryStatus;
} // namespace Platform

namespace Core {

// The desktop's shared thumbnails, as the freedesktop Thumbnail Managing Standard files
// them: below $XDG_CACHE_HOME/thumbnails, one PNG a file named by the MD5 of the file's
// link, in "normal" (128 pixels), "large" (256) and larger folders, carrying the link, the
// file's modification time and its size as plain text entries (tEXt chunks Thumb::URI,
// Thumb::MTime, Thumb::Size), where the readers of other programs look for them. Other
// programs read what this one writes and the other way round; what they left is read with
// bounds, so that a damaged or planted entry is only missing. A file no thumbnail can be
// made of is recorded in fail/velmora-<version>, so that it is not decoded again until it
// changes.
//
// Which files get shared thumbnails: regular files outside the thumbnail folder itself,
// outside the trash (the home's and the ".Trash-<uid>" or ".Trash" folders of other
// volumes), and outside private folders: a folder on the way to the file that lets
// nobody but its owner in keeps its pictures out of a cache that outlives them. The home
// folder and the folders above it do not count (a home is often private as a whole);
// every other folder above the file does, inside the home or outside it.
struct SharedThumbnailPlaces
{
    QString cacheFolder; // $XDG_CACHE_HOME/thumbnails; empty: no shared thumbnails
    QString homeFolder;
    QString trashFolder; // $XDG_DATA_HOME/Trash

    // The places of this user's session.
    static SharedThumbnailPlaces standard();
};

// The folder of the size asked for ("normal", "large") and the edge it stands for.
struct SharedSize
{
    int edge;
    const char *folder;
};
inline constexpr SharedSize normalSharedSize{128, "normal"};
inline constexpr SharedSize largeSharedSize{256, "large"};

// The version of a file that an entry stands for: its modification time in whole seconds
// and its size in bytes.
struct SharedVersion
{
    qint64 modifiedSeconds = 0;
    qint64 bytes = 0;

    static SharedVersion of(const Platform::EntryStatus &status);
};

// The link the desktop's shared thumbnails are filed under: "file://" and the path's
// bytes with everything but letters, digits and -_.!~*'()&=+,@:$/ percent-encoded.
QByteArray sharedThumbnailUri(const QString &path);

// The shared thumbnail of `path` at least `edge` pixels large (normal 128, large 256,
// x-large 512, xx-large 1024), when its recorded link, modification time and size (when
// recorded) still match the file; scaled to fit `edge`.
Result<QImage> readSharedThumbnail(Platform::FileSystem &fileSystem, const QString &cacheFolder,
                                   const QString &path, int edge);

// Whether a thumbnail of the file may be filed for others (see above).
bool mayShareThumbnail(Platform::FileSystem &fileSystem, const SharedThumbnailPlaces &places,
                       const QString &path);

// Files the picture (scaled to fit the size, never enlarged) for the file's `version`:
// written beside its place and renamed into it, mode 0600 in folders of mode 0700. A
// failure to write is not an error of the thumbnail: the entry is missing.
void writeSharedThumbnail(const QString &cacheFolder, SharedSize size, const QString &path,
                          const SharedVersion &version, const QImage &picture);

// Records that no thumbnail can be made of the file's version, and whether one says so.
void writeSharedFailure(const QString &cacheFolder, const QString &path,
                        const SharedVersion &version);
bool hasSharedFailure(Platform::FileSystem &fileSystem, const QString &cacheFolder,
                      const QString &path, const SharedVersion &version);

} // namespace Core
