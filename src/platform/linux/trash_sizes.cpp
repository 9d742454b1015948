#include "platform/path_codec.h"
#include "platform/small_file.h"
#include "platform/tree_walk.h"
#include "trash_places.h"
#include "whole_transfer.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::TrashPlaces {
namespace {

const QString sizesFileName = QStringLiteral("/directorysizes");
// The cache holds one short line a trashed folder; a file past this is not one of ours
// to keep, and is started afresh.
constexpr qint64 sizesFileLimit = 4 * 1024 * 1024;

// The space the folder and everything below it take on the disk, in bytes, as `du -B1`
// counts it; links are counted, never followed.
qint64 diskUsageOf(const QString &folder)
{
    struct stat own
    {
    };
    if (::lstat(PathCodec::encode(folder).constData(), &own) != 0)
        return 0;
    std::atomic<qint64> total = qint64(own.st_blocks) * 512;
    walkTree(folder, TreeWalkOptions{.includeHidden = true, .threads = 1}, {},
             [&total](const TreeEntry &entry) {
                 struct stat info
                 {
                 };
                 if (entry.status(info) == 0)
                     total += qint64(info.st_blocks) * 512;
                 return WalkStep::Continue;
             });
    return total;
}

// The entry name a cache line is about: its third field, percent-decoded.
QByteArray sizesLineEntry(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(' ');
    return fields.size() == 3 ? QByteArray::fromPercentEncoding(fields.at(2)) : QByteArray();
}

// The cache as it stands. One that cannot be read is started afresh: it only spares a
// walk of what it lists.
QByteArray currentSizes(const QString &trash)
{
    const Result<QByteArray> cache = readSmallFile(trash + sizesFileName, sizesFileLimit);
    return cache ? *cache : QByteArray();
}

// The cache's lines, less the one about `entry`.
QByteArray sizesWithout(const QByteArray &cache, const QByteArray &entry)
{
    QByteArray kept;
    for (const QByteArray &line : cache.split('\n'))
        if (!line.isEmpty() && sizesLineEntry(line) != entry)
            kept += line + '\n';
    return kept;
}

// Replaces the cache at once, as every program that keeps it must: written whole under a
// name of its own beside it, then renamed over it, so a reader never meets half a file.
void replaceSizes(const QString &trash, const QByteArray &contents)
{
    QByteArray temporary = PathCodec::encode(trash + sizesFileName) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    const bool written = writeAll(fd, contents);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed ||
        ::rename(temporary.constData(), PathCodec::encode(trash + sizesFileName).constData()) != 0)
        ::unlink(temporary.constData());
}

} // namespace

void recordFolderSize(const QString &trash, const QString &entry)
{
    struct stat info
    {
    };
    const QString record = trash + QStringLiteral("/info/") + entry + QStringLiteral(".trashinfo");
    if (::stat(PathCodec::encode(record).constData(), &info) != 0)
        return;
    const QByteArray name = PathCodec::encode(entry);
    const qint64 size = diskUsageOf(trash + QStringLiteral("/files/") + entry);
    replaceSizes(trash, sizesWithout(currentSizes(trash), name) + QByteArray::number(size) + ' ' +
                            QByteArray::number(qint64(info.st_mtim.tv_sec)) + ' ' +
                            name.toPercentEncoding() + '\n');
}

void forgetFolderSize(const QString &trash, const QString &entry)
{
    const QByteArray name = PathCodec::encode(entry);
    const QByteArray cache = currentSizes(trash);
    if (cache.isEmpty())
        return;
    if (const QByteArray kept = sizesWithout(cache, name); kept != cache)
        replaceSizes(trash, kept);
}

} // namespace Platform::TrashPlaces
