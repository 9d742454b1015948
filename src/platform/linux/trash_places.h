#pragma once

#include "platform/trash.h"

#include <QString>

namespace Platform {

class FileSystem;

// Where the freedesktop Trash keeps things, read as text: Qt's file classes would read
// names that are not UTF-8 as other names.
namespace TrashPlaces {

QString fileNameOf(const QString &path);
QString folderOf(const QString &path);
// The top folder of the volume that holds `path`: the highest ancestor on its device.
QString volumeTop(FileSystem &fileSystem, const QString &path);
// The user's own Trash folder (below the data folder).
QString homeTrash();

// Moves an item into the Trash of its volume under an entry of our own making: the
// item's name, numbered when taken and cut short where the name and its record's suffix
// would pass the length limit. The entry is claimed by creating its info record
// exclusively, so another program trashing the same name at the same moment takes
// another entry, and the location reported is exactly the item's.
TrashOutcome makeEntry(FileSystem &fileSystem, const QString &path);

// The Trash folder's cache of the sizes of the folders in it ("directorysizes"), which
// other programs read to total the Trash without walking it: a line for a folder just
// trashed as `entry`, and none once it is put back.
void recordFolderSize(const QString &trash, const QString &entry);
void forgetFolderSize(const QString &trash, const QString &entry);

} // namespace TrashPlaces
} // namespace Platform
