#pragma once

#include "core/archives.h"

#include "archive_links.h"

#include <QByteArray>
#include <QSet>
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
// the archive's size is an archive made to fill the disk.
class ExpansionBudget
{
public:
    ExpansionBudget(qint64 archiveSize, qint64 freeSpace);

    // Why `bytes` cannot be written at all, or none when they can.
    std::optional<ExpansionFailure> refusal(qint64 bytes) const;
    // Counts `bytes` more as written: why to stop, or none.
    std::optional<ExpansionFailure> spend(qint64 bytes);

private:
    qint64 m_plausible;
    qint64 m_free;
    qint64 m_spent = 0;
};

// a + b, or the largest qint64 where that would overflow: sizes an archive declares
// are added up and may be made to overflow.
inline qint64 saturatingSum(qint64 a, qint64 b)
{
    return b > std::numeric_limits<qint64>::max() - a ? std::numeric_limits<qint64>::max() : a + b;
}

// The failure a refusal of the disk stands for, by its errno value.
ExpansionFailure failureOfDiskError(int error);

// Why an expansion stopped.
struct ExpansionStop
{
    ExpansionFailure failure = ExpansionFailure::Damaged;
    Error error;
};

// Writes every entry of one open archive into a new, empty folder, then the links that
// stay inside it. Stops at the first damaged member, refused write or spent budget; the
// caller removes the folder then.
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
    int leftOutLinks() const { return m_leftOutLinks; }
    int shortenedNames() const { return m_shortenedNames; }

private:
    struct DiskDeleter
    {
        void operator()(archive *disk) const;
    };

    bool extractEntry(archive_entry *entry);
    // The hard link's target below the folder, or none when the link is left out.
    std::optional<QByteArray> hardLinkTarget(const char *target);
    bool writeEntry(archive_entry *entry, const QByteArray &name);
    bool copyData(archive_entry *entry);
    bool finishEntry();
    bool makeLinks();
    QByteArray fitted(const QByteArray &name, bool counted);
    void remember(const QByteArray &name);
    bool fail(ExpansionFailure failure, const QString &message, int code);
    // Fails with what the disk writer reports.
    bool failWriting(const QString &what);

    Platform::FileSystem &m_fileSystem;
    archive *m_reader;
    std::unique_ptr<archive, DiskDeleter> m_disk;
    QByteArray m_into;
    ExpansionBudget m_budget;
    // Every name written, and the folders above each.
    QSet<QByteArray> m_written;
    ArchiveLinks m_links;
    int m_leftOutLinks = 0;
    int m_shortenedNames = 0;
    ExpansionStop m_stop;
};

} // namespace Core::Archives
