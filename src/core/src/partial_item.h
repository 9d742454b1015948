#pragma once

#include "core/result.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace Platform {
class FileSystem;
class HeldRecordFile;
} // namespace Platform

namespace Core {

class PartialFolder;
class SharedRecord;

// A new file or folder while it is being written (a copy, an archive, an expanded folder,
// a converted image): a hidden entry beside where it will go, removed again unless it is
// published whole. Publishing puts its data on the disk and then renames it to the free
// form of its name without ever replacing an item, so nobody meets half a copy or half an
// expanded folder under the final name, and nothing is ever written over.
//
// While it lives it is on record (PartialRecords), so that one left behind by a run that
// was killed is removed later: when the next partial is made in the same folder, and at
// the next start. Making one first removes the folder's stale partials. The partials of
// one batch in one folder share their record (PartialFolder).
class PartialItem
{
public:
    enum class Kind
    {
        File,  // made here, open for writing
        Folder // made here
    };
    // Gives the path to publish to: a free one in the partial's folder.
    using NameChooser = std::function<QString()>;
    enum class Flush
    {
        Now,        // publishing puts the data on the disk first
        AlreadyDone // the caller put the partial's data on the disk since it was written
    };

    static Result<PartialItem> create(Platform::FileSystem &fileSystem, const QString &folder,
                                      const QString &name, Kind kind);
    // Only the hidden path is chosen and recorded: the caller makes the entry there,
    // exclusively (a copy does), and says so with made().
    static Result<PartialItem> reserve(Platform::FileSystem &fileSystem, const QString &folder,
                                       const QString &name);
    PartialItem(PartialItem &&other) noexcept;
    PartialItem &operator=(PartialItem &&) = delete;
    ~PartialItem();

    // The open file (for a file) or -1.
    int fd() const { return m_fd; }
    // The hidden path, with every link on the way to it resolved; empty for a file with no
    // name (see PartialFolder::adoptUnnamed).
    const QString &path() const { return m_path; }
    bool isUnnamed() const { return m_unnamed; }
    // The folder it is in, links resolved.
    const QString &folder() const { return m_folder; }
    // Something is at the reserved path now, to be removed unless published.
    void made() { m_made = true; }
    // Renames it to the free form of its name in its folder, or to what `choose` gives;
    // returns the new path. With `firstChoice`, that path is tried first, as it is: the
    // rename itself tells whether it is free, with no look beforehand.
    Result<QString> publish(const NameChooser &choose = {}, Flush flushing = Flush::Now,
                            const QString &firstChoice = {});

private:
    friend class PartialFolder;

    PartialItem(Platform::FileSystem &fileSystem, QString folder, QString name, QString path,
                int fd, std::shared_ptr<SharedRecord> record);
    // The first free name for it, tried `attempt` times before.
    QString target(const NameChooser &choose, const QString &firstChoice, int attempt) const;
    Result<void> giveName(const QString &target);
    int flush() const;
    void discard();

    Platform::FileSystem *m_fileSystem;
    QString m_folder;
    QString m_name;
    QString m_path;
    int m_fd;
    bool m_made = false;
    bool m_unnamed = false;
    std::shared_ptr<SharedRecord> m_record;
};

// The folder a batch writes partials into, with the record they share: the folder's links
// are resolved, its stale partials removed and the record written once for the whole
// batch rather than once an item, so that a paste of ten thousand small files does not
// pay for ten thousand records. The record goes when the folder and the last of its
// partials are gone, each published or removed; one that could not be removed keeps it,
// for the next sweep. A batch whose partials are all files with no name, which a crash
// takes away with the process, writes no record at all.
class PartialFolder
{
public:
    static Result<PartialFolder> open(Platform::FileSystem &fileSystem, const QString &folder);

    // A partial for an item to be named `name`, made here as `kind`; with none, only its
    // hidden path is chosen (see PartialItem::reserve): none of the folder's other
    // partials has it, and the random word keeps other programs' entries from it.
    Result<PartialItem> add(const QString &name, std::optional<PartialItem::Kind> kind);
    // A partial for a file written into the folder with no name (open as `fd`, which the
    // partial takes over and closes), to be named `name`. Publishing gives it its name;
    // closed unnamed, it is gone, a crash included, so it needs no record.
    PartialItem adoptUnnamed(const QString &name, int fd);

private:
    PartialFolder(Platform::FileSystem &fileSystem, QString folder, std::optional<dev_t> device);
    // The batch's record in this folder, written with the first hidden partial.
    const std::shared_ptr<SharedRecord> &record();

    Platform::FileSystem *m_fileSystem;
    QString m_folder; // links resolved
    std::optional<dev_t> m_device;
    QString m_token;
    std::shared_ptr<SharedRecord> m_record;
    QSet<QString> m_given; // the hidden names handed out, for a batch's items of one name
};

} // namespace Core
