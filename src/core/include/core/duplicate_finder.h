#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stop_token>

namespace Platform {
class FileSystem;
} // namespace Platform

namespace Core {

// One set of files with identical contents.
struct DuplicateGroup
{
    QString key;       // the contents' SHA-256 digest, 64 lower-case hexadecimal digits
    qint64 size = 0;   // the bytes of each file
    QStringList paths; // two or more, in the order people sort names (digits by value)

    // What deleting all but one copy would free.
    qint64 wastedBytes() const { return size * (paths.size() - 1); }
    bool operator==(const DuplicateGroup &) const = default;
};

// How the finder reads contents: the machine's files, or in a test a reader that fails
// part of the way through a file. Used from several threads at once, with several files
// open at a time.
class ContentReader
{
public:
    virtual ~ContentReader() = default;
    // The regular file at `path` (the file system's bytes, as Platform::PathCodec
    // encodes them) opened for reading (never a FIFO or a device, never through a
    // link), or -1.
    virtual int open(const QByteArray &path) = 0;
    // Up to `size` bytes into `into`: the count, 0 at the end, -1 on an error.
    virtual qint64 read(int fd, char *into, qint64 size) = 0;
    // The size and modification time (nanoseconds since the epoch) of the open file, or
    // none when they cannot be read.
    struct Status
    {
        qint64 size = 0;
        qint64 modified = 0;
    };
    virtual std::optional<Status> status(int fd) = 0;
    virtual void close(int fd) = 0;
};

// Reads the files of `fileSystem`, which outlives the reader and is safe on several
// threads at once.
std::unique_ptr<ContentReader> makeFileContentReader(Platform::FileSystem &fileSystem);

struct DuplicateSearch
{
    QString root;               // the folder searched; "/" for the whole disk
    bool includeHidden = false; // names starting with "." and what is below them
    int limit = 1000000;        // the most non-empty regular files recorded (at least 1)
    int threads = 0;            // 0: one per processor, at most 8
};

// Finds every set of two or more regular, non-empty files below the root whose
// contents are identical. Files are compared by size first; those sharing a size are
// told apart by their first block, and only those whose first blocks agree are read to
// the end, side by side, compared byte for byte and digested once per set of equal
// contents, on a bounded set of threads. A file that cannot be read whole, or whose
// size or modification time changed between the walk and the end of its reading, is
// left out of every group: a digest is never taken from part of a file. The walk never
// follows links, never enters pseudo file systems, nor removable media and network
// shares unless the root lies on them. Groups come largest waste first, then by the
// name of their first file. Call off the main thread; `stop` ends it early with nothing
// found.
QList<DuplicateGroup> findDuplicates(const DuplicateSearch &search, ContentReader &reader,
                                     std::stop_token stop = {});

} // namespace Core
