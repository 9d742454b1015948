#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <sys/types.h>

namespace Platform {
class FileSystem;
class HeldRecordFile;
} // namespace Platform

namespace Core {

// The partial items in flight (PartialItem), listed in a private folder of the user's
// data so that what a killed or crashed run left half written can be found and removed.
// The partials a batch writes into one folder share an empty record file named after the
// folder and the random word that ends each of their hidden names, which their writer
// holds locked while it writes; the
// system lets go of the lock when the writer's process ends. A note per folder says which
// folder a name stands for. A partial is removed only when its record is no longer held
// and its name has the form this program gives partials and ends in the record's word: a
// partial that another window or another running copy of the program is writing is never
// touched, nor anything of the user's that merely looks like a partial. Records hold no
// data, so that a batch of a thousand copies costs the disk no more than their names; the
// name also tells the file system the partial was made on. A folder that is on another
// file system now (the empty mount point of a disk that is away) is not where the partial
// is: its record waits for the disk, as for a folder that is gone.
class PartialRecords
{
public:
    explicit PartialRecords(QString folder);
    // Where the program keeps them: "Velmora/partials" in the user's data folder.
    static QString standardFolder();

    // A new random word, for the names of the partials of one record.
    static QString newToken();
    // The hidden name of a new partial for an item to be named `name`, on the record of
    // `token`: a dot, the name (shortened to keep within the system's limit), for a
    // `repeat` above 0 a dash and that number (two items of one name in one batch), then
    // ".part-" and the word.
    static QString hiddenName(const QString &name, const QString &token, int repeat = 0);
    static bool isHiddenName(const QString &name);

    // Records the partials about to be made in `folder` (with its links resolved) on the
    // file system of `device` (when known) under hidden names that end in `token`, held
    // until the returned object goes. Any number of partials may share one record. Null
    // when no record could be written: the partials are then made unrecorded, and a
    // crash would leave them.
    std::unique_ptr<Platform::HeldRecordFile>
    add(const QString &folder, std::optional<dev_t> device, const QString &token) const;

    // Removes the stale partials of `folder`, and their records.
    void removeStale(Platform::FileSystem &fileSystem, const QString &folder) const;
    // Removes every stale partial on record, the records of partials that are gone, and
    // the notes of folders unused for a day.
    void removeAllStale(Platform::FileSystem &fileSystem) const;

private:
    QString placesFolder() const;
    // The folder whose notes have this key.
    std::optional<QString> placeOf(const QString &key) const;
    void removeStaleRecords(Platform::FileSystem &fileSystem, const QString &prefix) const;
    bool removePartial(Platform::FileSystem &fileSystem, const QString &name,
                       const Platform::HeldRecordFile &record) const;
    void removeUnusedPlaces() const;

    QString m_folder;
};

} // namespace Core
