#pragma once

#include <QString>
#include <QStringList>

#include <stop_token>

namespace Core {

// What a search compares the typed text with.
enum class FileSearchMatch
{
    Name,          // the names of files and folders
    NameOrContent, // the names, and the text inside regular text files
    FolderName     // the names of folders only
};

// One search below one or more folders. The text is compared as it is given (callers
// trim it where white space should not count), folded with foldForSearch on both
// sides, and found anywhere in a name or a file's text; "*", "?" and "\" are plain
// characters.
struct FileSearchQuery
{
    // A text file larger than this is not read: a search is for documents and notes,
    // and one huge log must not hold up the whole walk.
    static constexpr qint64 defaultContentSizeCap = 8 * 1024 * 1024;

    QStringList roots;
    QString text;
    FileSearchMatch match = FileSearchMatch::Name;
    bool includeHidden = false;
    int limit = 1000;
    qint64 contentSizeCap = defaultContentSizeCap;
    int threads = 0; // 0: one per processor, see Platform::walkTree
};

struct FileSearchResult
{
    QStringList paths;         // sorted by file name, then by path
    bool limitReached = false; // the walk stopped at the limit; more may exist
    bool cancelled = false;    // the stop was requested before the walk ended
};

// Walks the roots in parallel and returns the paths that match, at most `limit` of
// them. No symbolic link is followed, pseudo file systems and unreadable folders are
// skipped, and only regular files that hold text (no NUL byte) and fit the size cap
// are read. Stops soon after `stop` is requested. An empty text finds nothing. Runs on
// the calling thread (with helpers); call it off the main thread.
FileSearchResult searchFiles(const FileSearchQuery &query, std::stop_token stop = {});

} // namespace Core
