/*
 * Searches the query's roots for entries whose name matches the query text, or, in NameOrContent
 * mode, whose file contents match. Platform::walkTree may call visit from several threads, per the
 * threads option, so the shared result is guarded by a mutex. Collection stops once the limit is
 * passed, and the paths are then sorted by file name and then by full path.
 */
#include "core/file_search.h"

#include "search_text_matcher.h"

#include "platform/tree_walk.h"

#include <algorithm>
#include <mutex>

namespace Core {

namespace {

using Platform::TreeEntry;

bool contentsMatch(const TreeEntry &entry, const SearchTextMatcher &matcher, qint64 sizeCap)
{
    if (entry.kind() != TreeEntry::Kind::RegularFile)
        return false;
    // One buffer per walking thread, reused from file to file.
    thread_local QByteArray contents;
    // At most contentSizeCap bytes are read, so a match beyond that point is not found.
    const bool found = entry.readText(sizeCap, contents) && matcher.matchesContents(contents);
    releaseIfLarge(contents);
    return found;
}

bool entryMatches(const TreeEntry &entry, const FileSearchQuery &query,
                  const SearchTextMatcher &matcher)
{
    switch (query.match) {
    case FileSearchMatch::FolderName:
        return entry.kind() == TreeEntry::Kind::Folder && matcher.matchesName(entry.name());
    case FileSearchMatch::Name:
        return matcher.matchesName(entry.name());
    case FileSearchMatch::NameOrContent:
        // Contents are read only when the name does not already match.
        return matcher.matchesName(entry.name()) ||
               contentsMatch(entry, matcher, query.contentSizeCap);
    }
    return false;
}

QStringView fileName(const QString &path)
{
    // A path with no slash gives -1 + 1 = 0, so the whole path is the name.
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

FileSearchResult searchFiles(const FileSearchQuery &query, std::stop_token stop)
{
    FileSearchResult result;
    const SearchTextMatcher matcher(query.text);
    // Empty search text, or a limit of zero or less, returns an empty result.
    if (matcher.isEmpty() || query.limit <= 0)
        return result;

    std::mutex mutex;
    const auto visit = [&](const TreeEntry &entry) {
        if (!entryMatches(entry, query, matcher))
            return Platform::WalkStep::Continue;
        // The path is built before the lock, which keeps the locked part short.
        QString path = entry.path();
        std::lock_guard lock(mutex);
        // One match past the limit tells that there are more.
        if (result.paths.size() >= query.limit) {
            result.limitReached = true;
            return Platform::WalkStep::Stop;
        }
        result.paths.append(std::move(path));
        return Platform::WalkStep::Continue;
    };
    const Platform::TreeWalkOptions options{query.includeHidden, query.threads};
    for (const QString &root : query.roots) {
        // A stop request or a reached limit ends the search between roots as well as inside the
        // walk.
        if (result.limitReached || stop.stop_requested())
            break;
        Platform::walkTree(root, options, stop, visit);
    }
    result.cancelled = stop.stop_requested();
    // "/b/a.txt" sorts before "/a/b.txt" because "a.txt" < "b.txt"; equal names fall back to the
    // full path.
    std::sort(result.paths.begin(), result.paths.end(), [](const QString &a, const QString &b) {
        const int byName = fileName(a).compare(fileName(b));
        return byName != 0 ? byName < 0 : a < b;
    });
    return result;
}

} // namespace Core
