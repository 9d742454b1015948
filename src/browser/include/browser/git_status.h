#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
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

// Why a Git command runs. An automatic one runs only because a folder is shown (status,
// branch, ahead/behind, top level): it takes none of Git's optional locks, so that it
// never gets in the way of the user's own Git, and it must run no program that the
// repository names. An action is a change the user asked for.
enum class GitCall
{
    Automatic,
    Action
};

// Runs Git with these arguments (the program is findGitProgram's) and gives its standard
// output, or an error when it could not start, exited with a failure or ran past its
// time limit.
using GitRunner = std::function<Core::Result<QByteArray>(const QStringList &arguments)>;

// The Git program the user's PATH names, or an empty text when none of its folders holds
// one. Only absolute folders of PATH count: a relative one would find a program of
// whatever folder the process runs in. Looks at the disk: call it off the main thread.
QString findGitProgram();

// The error code of a runner whose Git could not be started at all (it is not installed,
// or not a program). No exit status is negative, so it never stands for Git's own answer.
inline constexpr int gitNotStarted = -1;

// The full argument list of a Git command run in `folder`. A repository's own
// configuration can name a file-system monitor program, which Git would start; it is
// turned off for every call. Automatic calls also forbid every transport (a partial
// clone would fetch missing objects through the repository's ssh command) and carry
// `settings`, the "-c" pairs of GitParse::safetySettings.
QStringList gitArguments(const QString &folder, const QStringList &command, GitCall call,
                         const QStringList &settings = {});
// Whether a full argument list is that of an automatic call.
bool isAutomaticGitCall(const QStringList &arguments);

// How long a Git call may run before it is killed. An automatic call gets seconds; an
// action gets minutes, since a checkout killed half-way leaves the working tree in a
// mess.
struct GitTimeLimits
{
    std::chrono::milliseconds automatic{15'000};
    std::chrono::milliseconds action{300'000};
};

// Pure readers of Git's output.
namespace GitParse {

// The top-level folder as "rev-parse --show-toplevel" prints it: only the final line
// feed is dropped, since a folder name may end in spaces. None when empty. Names are
// bytes on Linux; they are read through the path codec, like every listed path.
std::optional<QString> topLevel(const QByteArray &output);
// "status --porcelain -z" output under `root`. Each path is read through the path
// codec, so a name that is not UTF-8 still matches its listed item.
GitChanges porcelainStatus(const QByteArray &output, const QString &root);
// The "-c" settings that keep an automatic call from running a program the
// configuration names: every filter driver in `configNames` (the output of "config
// --name-only -z --get-regexp" over the filter and protocol sections) gets empty
// commands and is not required, every protocol it allows is forbidden again. None
// when a name cannot be passed on the command line unchanged (then Git is not asked).
std::optional<QStringList> safetySettings(const QByteArray &configNames);
// "rev-list --left-right --count" output: (ahead, behind), or none.
std::optional<std::pair<qint64, qint64>> aheadBehind(const QString &output);
// "branch --format=%(refname:short)" output, in Git's order.
QStringList localBranches(const QString &output);
// Git's output as text; none when it is not valid UTF-8.
std::optional<QString> text(const QByteArray &output);

} // namespace GitParse

// What asking Git about a folder gave.
struct GitAnswer
{
    // None when the folder lies outside a working tree or the status query fails.
    std::optional<GitRepoStatus> status;
    // Git could not be started while the folder lies inside a working tree (a ".git"
    // entry in it or in a folder above it): the user is told why nothing shows.
    bool gitMissing = false;

    bool operator==(const GitAnswer &) const = default;
};

// Asks Git, through `run`, about the working tree holding `folder`. Blocks; runs off the
// main thread.
GitAnswer fetchGitStatus(const GitRunner &run, const QString &folder);

// Whether `folder` or a folder above it holds a ".git" entry, looked at without Git.
bool looksInsideWorkingTree(const QString &folder);

// The runner that starts `program` as a child process and waits for it within the
// time limit of its kind of call; past it, the child and everything it started are
// killed and the call fails. Without a program, each call runs the Git found on PATH
// at that moment, so that a Git installed while the program runs is found too.
GitRunner processGitRunner(GitTimeLimits limits = {}, const QString &program = {});

} // namespace Browser
