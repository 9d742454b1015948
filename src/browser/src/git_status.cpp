#include "browser/git_status.h"

#include "core/localized_text.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace Browser {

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

QStringList gitArguments(const QString &folder, const QStringList &command, GitLocks locks)
{
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false")};
    if (locks == GitLocks::Skipped)
        arguments << QStringLiteral("--no-optional-locks");
    arguments << QStringLiteral("-C") << folder << command;
    return arguments;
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

QString joined(const QString &root, const QString &path)
{
    if (root.endsWith(QLatin1Char('/')))
        return root + path;
    return root + QLatin1Char('/') + path;
}

// Every folder from the path's parent up to the top-level folder, that one included.
void markParents(const QString &fullPath, const QString &root, QSet<QString> &dirs)
{
    QString folder = fullPath;
    while (true) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return;
        folder.truncate(slash == 0 ? 1 : slash);
        if (!folder.startsWith(root))
            return;
        dirs.insert(folder);
        if (folder == root || slash == 0)
            return;
    }
}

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
    const qint64 value = piece.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<QString> topLevel(const QString &output)
{
    QString root = output;
    if (root.endsWith(QLatin1Char('\n')))
        root.chop(1);
    return root.isEmpty() ? std::nullopt : std::optional(root);
}

GitChanges porcelainStatus(const QString &output, const QString &root)
{
    GitChanges changes;
    const QStringList pieces = output.split(QChar(0), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        if (piece.size() <= 3)
            continue;
        const QChar x = piece[0];
        const QChar y = piece[1];
        QString path = piece.mid(3);
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (carriesSource(x, y))
            ++i;
        const QString fullPath = joined(root, path);
        changes.fileBadges.insert(fullPath, badgeOf(x, y));
        if (x != QLatin1Char(' ') && x != QLatin1Char('?'))
            changes.stagedPaths.insert(fullPath);
        markParents(fullPath, root, changes.dirtyDirs);
    }
    return changes;
}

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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(output);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace GitParse

namespace {

// The output of one status query as text; none when Git failed or wrote no UTF-8.
std::optional<QString> query(const GitRunner &run, const QString &folder,
                             const QStringList &command)
{
    const auto output = run(gitArguments(folder, command, GitLocks::Skipped));
    if (!output)
        return std::nullopt;
    return GitParse::text(*output);
}

} // namespace

std::optional<GitRepoStatus> fetchGitStatus(const GitRunner &run, const QString &folder)
{
    const auto top =
        query(run, folder, {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
    const auto root = top ? GitParse::topLevel(*top) : std::nullopt;
    if (!root)
        return std::nullopt;
    GitRepoStatus status;
    status.root = *root;
    status.branch =
        query(run, folder,
              {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")})
            .value_or(QString())
            .trimmed();
    const auto porcelain =
        query(run, folder,
              {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z"),
               QStringLiteral("--untracked-files=normal")});
    if (!porcelain)
        return std::nullopt;
    GitChanges changes = GitParse::porcelainStatus(*porcelain, status.root);
    status.fileBadges = std::move(changes.fileBadges);
    status.stagedPaths = std::move(changes.stagedPaths);
    status.dirtyDirs = std::move(changes.dirtyDirs);
    const auto counts = query(run, folder,
                              {QStringLiteral("rev-list"), QStringLiteral("--left-right"),
                               QStringLiteral("--count"), QStringLiteral("HEAD...@{upstream}")});
    if (const auto pair = counts ? GitParse::aheadBehind(*counts) : std::nullopt) {
        status.ahead = pair->first;
        status.behind = pair->second;
    }
    status.localBranches = GitParse::localBranches(
        query(run, folder, {QStringLiteral("branch"), QStringLiteral("--format=%(refname:short)")})
            .value_or(QString()));
    return status;
}

} // namespace Browser
