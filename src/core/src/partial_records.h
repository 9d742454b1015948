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
// Each partial has an empty record file named after its folder and the random word that
// ends the partial's hidden name, which its writer holds locked while it writes; the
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

    // The hidden name of a new partial for an item to be named `name`: a dot, the name
    // (shortened to keep within the system's limit), ".part-" and a random word.
    static QString hiddenName(const QString &name);
    static bool isHiddenName(const QString &name);

    // Records `path`, the hidden path of a partial about to be made in `folder` (both with
    // their links resolved) on the file system of `device` (when known), held until the returned
    // object goes. Null when no record could be written: the partial is then made unrecorded, and
    // a crash would leave it.
    std::unique_ptr<Platform::HeldRecordFile>
    add(const QString &folder, std::optional<dev_t> device, const QString &path) const;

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
