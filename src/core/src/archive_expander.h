#pragma once

#include "core/archives.h"

#include "archive_links.h"
#include "archive_written_names.h"

#include "platform/file_system.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

#include <limits>
#include <memory>
#include <optional>

struct archive;
struct archive_entry;

namespace Platform {
class FileSystem;
}

namespace Core::Archives {

// How much an expansion may write: no more than the disk has free, and no more than an
// archive of its size plausibly holds. Compression rarely gains more than 1000 to 1
// (deflate cannot, even on zeros), so past the first 100 MB more than a thousand times
// the archive's size is an archive made to fill the disk. The same bound holds for what
// is decompressed and not written (the data of members left out), which would otherwise
// hold the processor for as long as a bomb lasts.
class ExpansionBudget
{
public:
    ExpansionBudget(qint64 archiveSize, qint64 freeSpace);

    // Why `bytes` cannot be written at all, or none when they can.
    std::optional<ExpansionFailure> refusal(qint64 bytes) const;
    // Counts `bytes` more as written: why to stop, or none.
    std::optional<ExpansionFailure> spend(qint64 bytes);
    // Counts `bytes` more as decompressed and not written: why to stop, or none.
    std::optional<ExpansionFailure> pass(qint64 bytes);

private:
    qint64 m_plausible;
    qint64 m_free;
    qint64 m_spent = 0;
    qint64 m_passed = 0;
};

// What every entry written costs the disk besides its contents: a folder takes a block
// for its listing, a file's last block is rarely full. Counted, an archive of a million
// empty members cannot fill the disk with them unnoticed.
constexpr qint64 entryDiskCost = 4096;

// a + b, or the largest qint64 where that would overflow: sizes an archive declares
// are added up and may be made to overflow.
inline qint64 saturatingSum(qint64 a, qint64 b)
{
    return b > std::numeric_limits<qint64>::max() - a ? std::numeric_limits<qint64>::max() : a + b;
}

// The failure a refusal of the disk stands for, by its errno value.
ExpansionFailure failureOfDiskError(int error);

// Why an expansion stopped, and the member it stopped at, as the archive names it.
struct ExpansionStop
{
    ExpansionFailure failure = ExpansionFailure::Damaged;
    Error error;
    QString member;
};

// Writes every entry of one open archive into a new, empty folder, then the links that
// stay inside it. A file that comes again replaces the earlier one; every entry left out
// is counted with its reason. Stops at the first damaged member, refused write or spent
// budget; the caller removes the folder then.
class Expander
{
public:
    Expander(Platform::FileSystem &fileSystem, archive *reader, const QString &folder,
             ExpansionBudget budget);
    ~Expander();
    Expander(const Expander &) = delete;
    Expander &operator=(const Expander &) = delete;

    // False when the expansion stopped; stop() tells why.
    bool run();
    const ExpansionStop &stop() const { return m_stop; }
    const QMap<LeftOut, MemberNames> &leftOut() const { return m_leftOut; }
    const MemberNames &replaced() const { return m_replaced; }
    int shortenedNames() const { return m_shortenedNames; }
    // Whether a member was a hard link: in a tar archive the data it may carry can hold
    // what reads as an end marker (see archive_expand.cpp).
    bool metHardLink() const { return m_metHardLink; }

private:
    struct DiskDeleter
    {
        void operator()(archive *disk) const;
    };
    // How an entry's name stands to what was written before it.
    enum class Place : quint8
    {
        Free,
        FolderAgain, // a folder that is there already: it brings no data
        FileAgain,   // a file that is there already: the later one is kept
        Taken,       // it, or a folder above it, is there as another kind
    };

    bool isTar() const;
    bool readToEndOfMember();
    bool extractEntry(archive_entry *entry);
    std::optional<QByteArray> keptName(archive_entry *entry);
    bool pointHardLink(archive_entry *entry, const QByteArray &name);
    bool extractLink(archive_entry *entry, const QByteArray &name);
    // The hard link's target below the folder, or none when the link is left out.
    std::optional<QByteArray> hardLinkTarget(const char *target);
    Place placeOf(const QByteArray &name, bool folder) const;
    Platform::Result<Platform::Directory> openFolderOf(const QByteArray &name);
    bool removeWritten(const QByteArray &name);
    bool writeEntry(archive_entry *entry, const QByteArray &name);
    bool copyData(archive_entry *entry);
    bool finishEntry();
    bool makeLinks();
    void countLoneMetadata();
    // Count what is written, or decompressed and not written, against the budget; false
    // when the expansion stops there.
    bool spend(qint64 bytes);
    bool pass(qint64 bytes);
    QByteArray fitted(const QByteArray &name, bool counted);
    void leaveOut(LeftOut why, const QByteArray &rawName);
    bool fail(ExpansionFailure failure, const QString &message, int code);
    // Fails with what the disk writer reports.
    bool failWriting(const QString &what);

    Platform::FileSystem &m_fileSystem;
    archive *m_reader;
    std::unique_ptr<archive, DiskDeleter> m_disk;
    QByteArray m_into;
    ExpansionBudget m_budget;
    // Every name written, and the folders above each.
    WrittenNames m_written;
    ArchiveLinks m_links;
    // The names the archive gives its links, by their path below the folder.
    QHash<QByteArray, QByteArray> m_linkNames;
    // Other platforms' "._x" members outside "__MACOSX/", by the "x" they go with, and
    // their names in the archive: left out in silence when that "x" is there.
    QHash<QByteArray, QByteArray> m_metadata;
    QByteArray m_member; // the entry being written, as the archive names it
    QMap<LeftOut, MemberNames> m_leftOut;
    MemberNames m_replaced;
    int m_shortenedNames = 0;
    bool m_metHardLink = false;
    ExpansionStop m_stop;
};

} // namespace Core::Archives
