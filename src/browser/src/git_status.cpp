/*
 * Builds the argument lists for Git calls, parses Git's output into badges, staged paths, dirty
 * folders, branch names and ahead/behind counts, and gathers one repository's status through a
 * GitRunner. fetchGitStatus runs its queries in a fixed order: rev-parse finds the top-level
 * folder, a config query yields settings that empty every named filter driver and forbid every
 * named transport, and only then do the branch, status, rev-list and branch-list queries run with
 * those settings added. A failure before or at the status query gives an empty answer; later
 * failures leave their field at its default.
 */
#include "browser/git_status.h"

#include "core/url_path.h"

#include "core/localized_text.h"
#include "platform/path_codec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace Browser {

// A value outside the enumeration falls through the switch to an empty title.
QString gitBadgeTitle(GitBadge badge)
{
    switch (badge) {
    case GitBadge::Modified:
        return Core::localizedText(QStringLiteral("変更あり"), QStringLiteral("Changed"));
    case GitBadge::Untracked:
        return Core::localizedText(QStringLiteral("未追跡"), QStringLiteral("Untracked"));
    case GitBadge::Added:
        return Core::localizedText(QStringLiteral("追加（ステージ済み）"),
                                   QStringLiteral("Added (staged)"));
    case GitBadge::Deleted:
        return Core::localizedText(QStringLiteral("削除"), QStringLiteral("Deleted"));
    case GitBadge::Renamed:
        return Core::localizedText(QStringLiteral("名称変更"), QStringLiteral("Renamed"));
    case GitBadge::Conflicted:
        return Core::localizedText(QStringLiteral("競合"), QStringLiteral("Conflicted"));
    }
    return {};
}

namespace {

// The mark of an automatic call; gitArguments puts it before "-C" so that isAutomaticGitCall can
// read it back and choose the time limit.
const QString noOptionalLocks = QStringLiteral("--no-optional-locks");
const QString inFolder = QStringLiteral("-C");

} // namespace

// Every call starts with core.fsmonitor=false; automatic calls add protocol.allow=never, the
// caller's settings and the lock mark, all before "-C folder" and the command. For example, an
// action with folder "/r" and command {"status"} gives "-c core.fsmonitor=false -C /r status".
QStringList gitArguments(const QString &folder, const QStringList &command, GitCall call,
                         const QStringList &settings)
{
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false")};
    if (call == GitCall::Automatic)
        arguments << QStringLiteral("-c") << QStringLiteral("protocol.allow=never") << settings
                  << noOptionalLocks;
    arguments << inFolder << folder << command;
    return arguments;
}

// Only arguments before the first "-C" count, so a command that itself holds the mark is not taken
// as automatic; with no "-C", indexOf gives -1 and mid(0, -1) takes the whole list.
bool isAutomaticGitCall(const QStringList &arguments)
{
    const qsizetype folderAt = arguments.indexOf(inFolder);
    return arguments.mid(0, folderAt).contains(noOptionalLocks);
}

namespace GitParse {

namespace {

GitBadge badgeOf(QChar x, QChar y)
{
    const auto either = [&](char c) { return x == QLatin1Char(c) || y == QLatin1Char(c); };
    const auto both = [&](char c) { return x == QLatin1Char(c) && y == QLatin1Char(c); };
    if (either('U') || both('A') || both('D'))
        return GitBadge::Conflicted;
    if (x == QLatin1Char('?'))
        return GitBadge::Untracked;
    if (either('R'))
        return GitBadge::Renamed;
    if (either('D'))
        return GitBadge::Deleted;
    if (x == QLatin1Char('A'))
        return GitBadge::Added;
    return GitBadge::Modified;
}

// Renames and copies are followed by a piece holding the path they came from.
bool carriesSource(QChar x, QChar y)
{
    for (const QChar code : {x, y})
        if (code == QLatin1Char('R') || code == QLatin1Char('C'))
            return true;
    return false;
}

// Every folder from the path's parent up to the top-level folder, that one included.
void markParents(const QString &fullPath, const QString &root, QSet<QString> &dirs)
{
    QString folder = fullPath;
    while (true) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return;
        // A path directly under "/" keeps "/" instead of shrinking to an empty string.
        folder.truncate(slash == 0 ? 1 : slash);
        // A plain prefix test: the walk stops as soon as it leaves the root, so for "/r/a/b.txt"
        // with root "/r" only "/r/a" and "/r" are marked.
        if (!folder.startsWith(root))
            return;
        dirs.insert(folder);
        if (folder == root || slash == 0)
            return;
    }
}

// At most one leading sign, then one or more ASCII digits; "", "+" and "1.5" are refused.
bool isSignedDecimal(const QString &piece)
{
    const qsizetype start =
        piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (start == piece.size())
        return false;
    for (qsizetype i = start; i < piece.size(); ++i)
        if (piece[i] < QLatin1Char('0') || piece[i] > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<qint64> signedDecimal(const QString &piece)
{
    if (!isSignedDecimal(piece))
        return std::nullopt;
    bool ok = false;
    // The digits alone do not keep the value in range: toLongLong reports an overflow through ok,
    // and such a number gives none.
    const qint64 value = piece.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

// One trailing newline is dropped; empty output means no top-level folder. The bytes go through
// the path codec rather than being read as UTF-8 text.
std::optional<QString> topLevel(const QByteArray &output)
{
    QByteArray root = output;
    if (root.endsWith('\n'))
        root.chop(1);
    return root.isEmpty() ? std::nullopt : std::optional(Platform::PathCodec::decode(root));
}

GitChanges porcelainStatus(const QByteArray &output, const QString &root)
{
    GitChanges changes;
    QList<QByteArray> pieces = output.split('\0');
    // Removing empty pieces drops the one after the final NUL.
    pieces.removeAll(QByteArray());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray &piece = pieces[i];
        // A record is "XY path": three bytes or fewer leave no path, so the record is skipped.
        if (piece.size() <= 3)
            continue;
        const QChar x = QLatin1Char(piece[0]);
        const QChar y = QLatin1Char(piece[1]);
        QByteArray path = piece.mid(3);
        // Untracked folders arrive with a trailing slash; without it the key matches the form the
        // model builds with cleanPath.
        if (path.endsWith('/'))
            path.chop(1);
        // The next piece is the source path of the rename or copy; stepping over it keeps it from
        // being read as a record.
        if (carriesSource(x, y))
            ++i;
        const QString fullPath = Core::UrlPath::childPath(root, Platform::PathCodec::decode(path));
        changes.fileBadges.insert(fullPath, badgeOf(x, y));
        if (x != QLatin1Char(' ') && x != QLatin1Char('?'))
            changes.stagedPaths.insert(fullPath);
        markParents(fullPath, root, changes.dirtyDirs);
    }
    return changes;
}

// Expects exactly two numbers split by spaces or tabs, as rev-list --left-right --count prints
// them for HEAD...@{upstream}: "3\t1" gives (3, 1), the left count being the one on HEAD's side.
// "3", "x 1" or three numbers give none.
std::optional<std::pair<qint64, qint64>> aheadBehind(const QString &output)
{
    static const QRegularExpression separators(QStringLiteral("[ \t]+"));
    const QStringList pieces = output.trimmed().split(separators, Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto ahead = signedDecimal(pieces[0]);
    const auto behind = signedDecimal(pieces[1]);
    if (!ahead || !behind)
        return std::nullopt;
    return std::pair(*ahead, *behind);
}

QStringList localBranches(const QString &output)
{
    QStringList branches;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            branches << name;
    }
    return branches;
}

std::optional<QString> text(const QByteArray &output)
{
    // Stateless decoding with an error check: any invalid UTF-8 makes the whole output none
    // instead of a string with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(output);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// Reads the NUL-separated names from the config query. For example "filter.lfs.clean" records the
// driver "lfs", which later gets an empty clean, smudge and process and required=false;
// "protocol.file.allow" becomes "-c protocol.file.allow=never". Each driver is listed once however
// many of its keys appear.
std::optional<QStringList> safetySettings(const QByteArray &configNames)
{
    QStringList drivers;
    QStringList settings;
    for (const QByteArray &bytes : configNames.split('\0')) {
        if (bytes.isEmpty())
            continue;
        // "-c" splits at the first "=", and arguments travel as UTF-8 text.
        const std::optional<QString> name = text(bytes);
        // One name that cannot be passed back through "-c" makes the whole result none, and the
        // status fetch then gives up.
        if (!name || name->contains(QLatin1Char('=')))
            return std::nullopt;
        const qsizetype first = name->indexOf(QLatin1Char('.'));
        const qsizetype last = name->lastIndexOf(QLatin1Char('.'));
        // Names without a subsection, such as "protocol.allow" or "filter.x", are skipped;
        // "protocol.allow" is already set to never by gitArguments.
        if (first < 0 || last <= first + 1)
            continue;
        const QString section = name->left(first);
        const QString subsection = name->mid(first + 1, last - first - 1);
        if (section == QStringLiteral("filter") && !drivers.contains(subsection))
            drivers << subsection;
        else if (section == QStringLiteral("protocol") &&
                 name->mid(last + 1) == QStringLiteral("allow"))
            settings << QStringLiteral("-c")
                     << QStringLiteral("protocol.%1.allow=never").arg(subsection);
    }
    for (const QString &driver : std::as_const(drivers)) {
        const QString prefix = QStringLiteral("filter.") + driver;
        // An empty command is no command to Git; a required filter without one would
        // fail the whole status.
        for (const char *setting : {".clean=", ".smudge=", ".process=", ".required=false"})
            settings << QStringLiteral("-c") << prefix + QLatin1String(setting);
    }
    return settings;
}

} // namespace GitParse

namespace {

// The output of one automatic query; none when Git failed.
std::optional<QByteArray> queryBytes(const GitRunner &run, const QString &folder,
                                     const QStringList &command, const QStringList &settings)
{
    auto output = run(gitArguments(folder, command, GitCall::Automatic, settings));
    if (!output)
        return std::nullopt;
    return std::move(*output);
}

// The output of one automatic query as text; none when Git failed or wrote no UTF-8.
std::optional<QString> query(const GitRunner &run, const QString &folder,
                             const QStringList &command, const QStringList &settings)
{
    const auto output = queryBytes(run, folder, command, settings);
    return output ? GitParse::text(*output) : std::nullopt;
}

// The settings that neutralise every filter and transport the configuration seen from
// `folder` names; none when they cannot be known.
std::optional<QStringList> safetySettingsFor(const GitRunner &run, const QString &folder)
{
    // This query runs without added settings, since they are what it looks for.
    const auto names = run(
        gitArguments(folder,
                     {QStringLiteral("config"), QStringLiteral("--name-only"), QStringLiteral("-z"),
                      QStringLiteral("--get-regexp"), QStringLiteral("^(filter|protocol)\\.")},
                     GitCall::Automatic));
    // Exit status 1 is Git's answer for "no such setting".
    if (!names)
        return names.error().code == 1 ? std::optional(QStringList()) : std::nullopt;
    // A name that cannot be passed on makes this none as well.
    return GitParse::safetySettings(*names);
}

} // namespace

// Walks from the cleaned folder up to the file system root; a ".git" file counts as well as a
// folder.
bool looksInsideWorkingTree(const QString &folder)
{
    QDir dir(QDir::cleanPath(folder));
    do {
        if (QFileInfo::exists(dir.filePath(QStringLiteral(".git"))))
            return true;
    } while (dir.cdUp());
    return false;
}

GitAnswer fetchGitStatus(const GitRunner &run, const QString &folder)
{
    // Arguments travel as UTF-8 text: a folder whose name is not UTF-8 cannot be named.
    if (Platform::PathCodec::hasUndecodableBytes(folder))
        return {};
    const auto top =
        run(gitArguments(folder, {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")},
                         GitCall::Automatic));
    // The second field is true only when Git could not be started and a ".git" lies above the
    // folder, which tells a missing Git inside a repository apart from a folder outside one.
    if (!top)
        return {std::nullopt, top.error().code == gitNotStarted && looksInsideWorkingTree(folder)};
    const auto root = GitParse::topLevel(*top);
    if (!root)
        return {};
    const std::optional<QStringList> settings = safetySettingsFor(run, folder);
    // When the settings are unknown, no further query runs, so none of them runs without the
    // neutralised filters.
    if (!settings)
        return {};
    GitRepoStatus status;
    status.root = *root;
    // A failed or non-UTF-8 branch query leaves the branch empty, which currentBranch in the model
    // reports as no branch.
    status.branch =
        query(run, folder,
              {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")},
              *settings)
            .value_or(QString())
            .trimmed();
    const auto porcelain = queryBytes(
        run, folder,
        {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z"),
         QStringLiteral("--untracked-files=normal"), QStringLiteral("--ignore-submodules=dirty")},
        *settings);
    // Without the status output there is no status at all, not a status with no changes.
    if (!porcelain)
        return {};
    GitChanges changes = GitParse::porcelainStatus(*porcelain, status.root);
    status.fileBadges = std::move(changes.fileBadges);
    status.stagedPaths = std::move(changes.stagedPaths);
    status.dirtyDirs = std::move(changes.dirtyDirs);
    // Without an upstream this query fails, and ahead and behind stay at their defaults.
    const auto counts = query(run, folder,
                              {QStringLiteral("rev-list"), QStringLiteral("--left-right"),
                               QStringLiteral("--count"), QStringLiteral("HEAD...@{upstream}")},
                              *settings);
    if (const auto pair = counts ? GitParse::aheadBehind(*counts) : std::nullopt) {
        status.ahead = pair->first;
        status.behind = pair->second;
    }
    status.localBranches = GitParse::localBranches(
        query(run, folder, {QStringLiteral("branch"), QStringLiteral("--format=%(refname:short)")},
              *settings)
            .value_or(QString()));
    return {std::move(status)};
}

} // namespace Browser
