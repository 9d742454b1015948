#pragma once

#include "core/result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {
class FileSystem;
}

namespace Core {

class NotificationCenter;

// ZIP archives of the user's items, written and read in process.
//
// Compressing puts every item into the archive under its own name, wherever it lies,
// with folders whole below it; two items of the same name get the numbered form
// ("notes.txt", "notes 2.txt"). Links are stored as links, FIFOs, sockets and devices
// are left out without being opened, and an item that cannot be read fails the whole
// archive: nothing is left behind. The archive is written under a hidden name and only
// a whole archive is renamed to its free name, never over an existing item.
//
// Expanding writes into a hidden new folder beside the archive and renames it to its
// free name once every entry is out. Nothing is written outside that folder: entries
// with "..", absolute paths and entries that would be written through a link the
// archive made are left out, no owner and no set-id bit is applied, nothing is
// overwritten, and the "__MACOSX/" and "._" members of another platform's archiver are
// skipped. A damaged archive leaves nothing behind.
//
// Both run on the caller's thread and may take long: call them off the main thread.
namespace Archives {

// The archive of the items: one item gives "<name without extension>.zip", several give
// `severalItemsName` (see severalItemsArchiveName), in the folder of the first item.
// Returns the archive's path.
Result<QString> makeZipArchive(Platform::FileSystem &fileSystem, const QStringList &items,
                               const QString &severalItemsName);
// The archive expanded into a new folder beside it, named after it without its
// extension. Returns the folder's path.
Result<QString> extractZipArchive(Platform::FileSystem &fileSystem, const QString &archive);

// The localised "アーカイブ.zip" / "Archive.zip". Main thread.
QString severalItemsArchiveName();

} // namespace Archives

// What the asynchronous archive jobs need: the file system, the centre that hears
// tessalineFilesChanged, and the error sound for a compression that failed. `done`,
// when set, gets the outcome on the main thread, after the notification.
struct ArchiveJobServices
{
    Platform::FileSystem *fileSystem = nullptr;
    NotificationCenter *center = nullptr;
    std::function<void()> beep;
    std::function<void(const Result<QString> &)> done;
};

// The menu's entry points. Each runs its work on a worker thread and then, on the main
// thread, posts tessalineFilesChanged whatever came of it (the browsers show the new
// item). A compression that failed beeps; an expansion that failed is silent, as the
// archive's own fault is nothing the user can mend. Call on the main thread.
void compressItems(const QStringList &items, const ArchiveJobServices &services);
void extractArchive(const QString &archive, const ArchiveJobServices &services);

} // namespace Core
