#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace Browser {

// What the browser shows beside a changed path of a Git working tree.
enum class GitBadge
{
    Modified,
    Untracked,
    Added,
    Deleted,
    Renamed,
    Conflicted
};

// The help text shown after "Git: " for a badge.
QString gitBadgeTitle(GitBadge badge);

// One answer about the working tree that holds a folder: its top-level folder, the
// current branch, a badge per changed path, the staged paths, the folders holding
// changes, how far the branch is from its upstream, and the local branches.
struct GitRepoStatus
{
    QString root;
    QString branch;
    QHash<QString, GitBadge> fileBadges;
    QSet<QString> stagedPaths;
    QSet<QString> dirtyDirs;
    std::optional<qint64> ahead;
    std::optional<qint64> behind;
    QStringList localBranches;

    bool operator==(const GitRepoStatus &) const = default;
};

// The three parts of a status that the porcelain status output gives.
struct GitChanges
{
    QHash<QString, GitBadge> fileBadges;
    QSet<QString> stagedPaths;
    QSet<QString> dirtyDirs;
};

// Whether a command may take Git's optional locks. Commands that run only because a
// folder is shown must not, so that they never get in the way of the user's own Git.
enum class GitLocks
{
    Allowed,
    Skipped
};

// Runs Git with these arguments (the program is gitProgram) and gives its standard
// output, or an error when it could not start or exited with a failure.
using GitRunner = std::function<Core::Result<QByteArray>(const QStringList &arguments)>;

inline const QString gitProgram = QStringLiteral("/usr/bin/git");

// The full argument list of a Git command run in `folder`. A repository's own
// configuration can name a file-system monitor program, which Git would start; merely
// showing a folder must never run a program the repository chose, so it is turned off.
QStringList gitArguments(const QString &folder, const QStringList &command, GitLocks locks);

// Pure readers of Git's output.
namespace GitParse {

// The top-level folder as "rev-parse --show-toplevel" prints it: only the final line
// feed is dropped, since a folder name may end in spaces. None when empty.
std::optional<QString> topLevel(const QString &output);
// "status --porcelain -z" output under `root`.
GitChanges porcelainStatus(const QString &output, const QString &root);
// "rev-list --left-right --count" output: (ahead, behind), or none.
std::optional<std::pair<qint64, qint64>> aheadBehind(const QString &output);
// "branch --format=%(refname:short)" output, in Git's order.
QStringList localBranches(const QString &output);
// Git's output as text; none when it is not valid UTF-8.
std::optional<QString> text(const QByteArray &output);

} // namespace GitParse

// Asks Git, through `run`, about the working tree holding `folder`: none when the folder
// lies outside one or the status query fails. Blocks; runs off the main thread.
std::optional<GitRepoStatus> fetchGitStatus(const GitRunner &run, const QString &folder);

// The runner that starts gitProgram as a child process and waits for it.
GitRunner processGitRunner();

} // namespace Browser
