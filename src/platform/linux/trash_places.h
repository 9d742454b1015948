#pragma once

#include "platform/trash.h"

#include <QString>

#include <sys/stat.h>

namespace Platform {

class FileSystem;

// Where the freedesktop Trash keeps things, read as text: Qt's file classes would read
// names that are not UTF-8 as other names.
namespace TrashPlaces {

QString fileNameOf(const QString &path);
QString folderOf(const QString &path);
// 0 or errno.
int statusOf(const QString &path, struct stat &info, bool follow);
// The top folder of the volume that holds `path`: the highest ancestor on its device.
QString volumeTop(const QString &path);
// The user's own Trash folder (below the data folder).
QString homeTrash();

// Trashes an item whose name is too long to get an info record under its own name:
// its Trash entry gets a shortened name of its own, free in both halves of the Trash,
// and its record keeps the full former path.
TrashOutcome trashUnderShortName(FileSystem &fileSystem, const QString &path);

} // namespace TrashPlaces
} // namespace Platform
