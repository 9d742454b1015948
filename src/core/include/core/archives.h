#pragma once

#include "core/result.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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
// archive made are left out, no owner and no set-id bit is applied, nothing outside the
// new folder is overwritten, and the "__MACOSX/" and "._" members of another platform's
// archiver are skipped. Links are made last, and only those whose target, followed
// through the archive's other links, stays inside the folder. A file that comes twice
// keeps its later contents, as other expanders do. Every member left out is counted
// with its reason, and so is every name that came twice. A name longer than the disk
// holds is shortened to a unique name that keeps its extension. A damaged member (a
// checksum that does not match, contents cut off), a tar archive without its end marker
// (cut between two members), a member the disk refuses, a full
// disk, or more data than the disk has free or than any real archive of its size holds
// fail the whole expansion: nothing is left behind, and the outcome says why.
//
// Both run on the caller's thread and may take long: call them off the main thread.
namespace Archives {

// The archive of the items: one item gives "<name without extension>.zip", several give
// `severalItemsName` (see severalItemsArchiveName), in the folder of the first item.
// Returns the archive's path.
Result<QString> makeZipArchive(Platform::FileSystem &fileSystem, const QStringList &items,
                               const QString &severalItemsName);
// Why an expansion gave no folder, in the terms the user is told.
enum class ExpansionFailure : quint8
{
    Unavailable, // archives cannot be read on this computer
    Unreadable,  // the archive cannot be opened
    Damaged,     // not an archive, cut off, or contents that fail their check
    NoSpace,     // the disk has no room for the contents
    TooLarge,    // the contents are far larger than any real archive of its size holds
    NotWritable, // the disk refused a member
};

// Why a member of the archive is not in the new folder.
enum class LeftOut : quint8
{
    PathOutside, // "../x", "/x": its path leads outside the folder
    LinkOutside, // a link whose target leads outside the folder
    LinkTaken,   // a link whose place a later member took (written through it, or there)
    LinkTooLong, // a link whose target is longer than the system holds in a link
    NameTaken,   // its name, or a folder above it, is an earlier member of another kind
    OtherKind,   // not a file, folder or link: a FIFO, a device, a socket
    HardLink,    // a hard link to a link or to a member that was left out
    Metadata,    // named as another platform's metadata ("._x") with no "x" beside it
};

// Members named in what the user is told: how many there were, and the names of the
// first few (as the archive has them), so that a hostile archive of a million such
// members costs no more than one of three.
struct MemberNames
{
    static constexpr int namedAtMost = 3;
    int count = 0;
    QStringList first;

    void add(const QString &name);
    bool operator==(const MemberNames &) const = default;
};

// A finished expansion: its folder, and what it holds otherwise than the archive.
struct Expansion
{
    QString folder;
    QMap<LeftOut, MemberNames> leftOut;
    MemberNames replaced;   // names that came twice: the later member was kept
    int shortenedNames = 0; // names too long for the disk, written shortened

    int leftOutCount(LeftOut why) const { return leftOut.value(why).count; }
};

// What came of an expansion: the expansion, or why there is none and, for a log line,
// the error behind it, with the member it stopped at when there was one.
struct ExpansionOutcome
{
    std::optional<Expansion> expansion;
    ExpansionFailure failure = ExpansionFailure::Damaged;
    Error error;
    QString member;

    explicit operator bool() const { return expansion.has_value(); }
};

// The archive expanded into a new folder beside it, named after it without its
// extension.
ExpansionOutcome extractZipArchive(Platform::FileSystem &fileSystem, const QString &archive);

// What the status tells the user about the expansion of the archive named
// `archiveName`: why it failed, or what the new folder holds otherwise than the archive;
// nothing after a whole expansion. Main thread.
QString expansionNotice(const QString &archiveName, const ExpansionOutcome &outcome);

// The localised "アーカイブ.zip" / "Archive.zip". Main thread.
QString severalItemsArchiveName();

} // namespace Archives

// What the asynchronous archive jobs need: the file system, the centre that hears
// tessalineFilesChanged, and the error sound.
struct ArchiveJobServices
{
    Platform::FileSystem *fileSystem = nullptr;
    NotificationCenter *center = nullptr;
    std::function<void()> beep;
};

// The menu's entry points. Each runs its work on a worker thread and then, on the main
// thread, posts tessalineFilesChanged whatever came of it (the browsers show the new
// item) and hands the outcome to `done`, when given. A compression that failed beeps;
// an expansion beeps only when archives cannot be read at all, as its outcome says the
// rest (expansionNotice). Call on the main thread.
void compressItems(const QStringList &items, const ArchiveJobServices &services,
                   std::function<void(const Result<QString> &)> done = {});
void extractArchive(const QString &archive, const ArchiveJobServices &services,
                    std::function<void(const Archives::ExpansionOutcome &)> done = {});

} // namespace Core
