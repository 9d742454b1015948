#pragma once

#include <QString>

#include <memory>

namespace Platform {
class FileSystem;
class HeldRecordFile;
} // namespace Platform

namespace Core {

// The partial items in flight (PartialItem), listed in a private folder of the user's
// data so that what a killed or crashed run left half written can be found and removed.
// Each partial has one record file naming its hidden path, which its writer holds locked
// while it writes; the system lets go of the lock when the writer's process ends. A
// partial is removed only when its record is no longer held and its hidden path still
// has the form this program gives partials: a partial another window or another running
// copy of the program is writing is never touched, nor anything of the user's that
// merely looks like a partial. Records are named after the folder their partial is in,
// so a folder's stale partials are found without reading the others'.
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

    // Records the hidden path `path` of a partial about to be made in `folder` (both with
    // their links resolved), held until the returned object goes. Null when no record
    // could be written: the partial is then made unrecorded, and a crash would leave it.
    std::unique_ptr<Platform::HeldRecordFile> add(const QString &folder, const QString &path) const;

    // Removes the stale partials of `folder`, and their records.
    void removeStale(Platform::FileSystem &fileSystem, const QString &folder) const;
    // Removes every stale partial on record, and the records of partials that are gone.
    void removeAllStale(Platform::FileSystem &fileSystem) const;

private:
    void removeStaleRecords(Platform::FileSystem &fileSystem, const QString &prefix) const;

    QString m_folder;
};

} // namespace Core
