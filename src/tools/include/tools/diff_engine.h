#pragma once

#include "tools/diff_script.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace Platform {
class FileSystem;
} // namespace Platform

namespace Tools {

// The comparison of two files line by line, of two folder trees file by file, and of
// two binary files byte by byte. Every function reads the file system it is given (whose
// failures count as a file that cannot be read), keeps no state
// and may run on any thread; none ever reports a failure other than through its result.
// Those that may take long end soon once their `stop` is requested, with a result fit
// only to be dropped.

enum class DiffLineKind
{
    Common,
    Added,
    Removed
};

// One line of a text diff: its place in the diff (from 0), its kind, and its text
// without the line feed.
struct DiffLine
{
    qint64 id = 0;
    DiffLineKind kind = DiffLineKind::Common;
    QString text;

    bool operator==(const DiffLine &) const = default;
};

enum class FolderDiffStatus
{
    OnlyLeft,
    OnlyRight,
    Different,
    Identical
};

// One file of a folder comparison: its path below the compared folders ("/" between
// components) and how the two sides differ.
struct FolderDiffEntry
{
    QString relativePath;
    FolderDiffStatus status = FolderDiffStatus::Identical;

    QString id() const { return relativePath; }
    bool operator==(const FolderDiffEntry &) const = default;
};

namespace DiffLimits {
// The text probe looks at this much of a file's start.
constexpr qsizetype textProbeBytes = 8192;
// A line diff takes at most this many lines a side; one more and it refuses.
constexpr qsizetype maxLines = qsizetype(DiffScriptLimits::maxLines);
// A folder walk lists at most this many files.
constexpr qsizetype maxWalkedFiles = 50000;
// The byte comparison reads this much of each file at a time.
constexpr qsizetype comparisonChunk = 1 << 20;
// A side of a line diff larger than this is refused as too large, whatever its lines:
// reading it whole could take the application's memory.
constexpr qint64 maxTextBytes = DiffScriptLimits::maxTextBytes;
} // namespace DiffLimits

// Whether the file reads as text: its first 8,192 bytes hold no 0 byte and are valid
// UTF-8 as they stand (an empty file is text). Something that is not a regular file,
// or cannot be opened, is not text.
bool isTextFile(Platform::FileSystem &fileSystem, const QString &path);

// The line diff of two text files; none when either is not a readable regular file, is
// not UTF-8, has more than 5,000 lines or is too large to hold the diff's table.
std::optional<QList<DiffLine>> lineDiff(Platform::FileSystem &fileSystem, const QString &left,
                                        const QString &right, std::stop_token stop = {});

// The longest-common-subsequence diff of two lists of lines, in which a changed block
// shows its removed lines before its added ones; none when the table cannot be had.
std::optional<QList<DiffLine>> lcsDiff(const QStringList &left, const QStringList &right);

// The regular files below `root` by their path below it: hidden entries are skipped
// (a hidden folder is not entered), symbolic links are neither followed nor listed, an
// unreadable folder is passed over, and the walk ends after 50,000 files.
QHash<QString, QString> regularFiles(Platform::FileSystem &fileSystem, const QString &root);

// Whether two files hold the same bytes. Anything that cannot be read to its end, or
// is not a regular file, counts as different.
bool filesHaveSameContents(Platform::FileSystem &fileSystem, const QString &left,
                           const QString &right, std::stop_token stop = {});

// The files of two folder trees with how they differ, sorted by path as people read
// names (letter case ignored, runs of digits by their value). `threads` compare files
// at once (0: one per processor).
QList<FolderDiffEntry> folderDiff(Platform::FileSystem &fileSystem, const QString &left,
                                  const QString &right, int threads = 0, std::stop_token stop = {});

} // namespace Tools
