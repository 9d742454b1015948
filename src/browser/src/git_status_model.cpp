/*
 * Keeps the Git answer for the folder on show, taking it from a shared cache and refreshing it in
 * the background, and runs Git actions (switch, discard, stage, unstage) in that folder's
 * repository. refresh publishes a cached answer at once and asks Git again only when forced or
 * when the answer has reached its lifetime; a generation counter lets only the latest fetch
 * publish. Each action needs a published status, runs in the background, sets a localised error on
 * failure and forces a refresh of the last folder before calling back. Path lookups clean the path
 * first, so that "/r/a/" finds the key "/r/a".
 */
#include "browser/git_status_model.h"

#include "core/localized_text.h"
#include "platform/path_codec.h"

#include <QDir>

#include <memory>

namespace Browser {

using namespace std::chrono_literals;

namespace {

// How long an answer stands for its folder before an unforced refresh asks Git again.
constexpr auto answerLifetime = 2s;

QString standardized(const QString &path)
{
    return QDir::cleanPath(path);
}

} // namespace

// The pointer points into the cache's map and is valid only until the map is next changed.
const GitStatusCache::Known *GitStatusCache::find(const QString &folder) const
{
    const auto found = m_known.constFind(folder);
    return found == m_known.cend() ? nullptr : &found.value();
}

GitStatusModel::GitStatusModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // All four services are required; the model calls each of them without a check.
    Q_ASSERT(m_services.run && m_services.runInBackground && m_services.clock && m_services.cache);
}

void GitStatusModel::refresh(const QString &folder, bool force)
{
    const QString key = standardized(folder);
    m_lastFolder = key;
    // A cached answer is shown at once, even when a fetch follows.
    if (const auto *known = m_services.cache->find(key)) {
        publish(known->answer);
        // With the answer fetched at t, an unforced refresh at t+1.5s stops here, while one at
        // t+2s asks Git again.
        if (!force && m_services.clock() - known->fetchedAt < answerLifetime)
            return;
    }
    // Raising the generation before the start makes any fetch still running stale.
    const quint64 generation = ++m_generation;
    auto result = std::make_shared<GitAnswer>();
    m_services.runInBackground(
        this, [run = m_services.run, key, result] { *result = fetchGitStatus(run, key); },
        [this, key, generation, result] {
            // A stale answer is dropped without being stored, so an older fetch cannot overwrite a
            // newer one in the cache.
            if (generation != m_generation)
                return;
            // The answer is dated when it arrives, not when the fetch began.
            m_services.cache->store(key, {*result, m_services.clock()});
            publish(*result);
        });
}

void GitStatusModel::publish(const GitAnswer &answer)
{
    // Equal answers emit nothing, so listeners are woken only by a real change.
    if (answer == m_answer)
        return;
    m_answer = answer;
    Q_EMIT statusChanged();
}

std::optional<QString> GitStatusModel::currentBranch() const
{
    if (!m_answer.status || m_answer.status->branch.isEmpty())
        return std::nullopt;
    return m_answer.status->branch;
}

QStringList GitStatusModel::otherLocalBranches() const
{
    if (!m_answer.status)
        return {};
    QStringList others = m_answer.status->localBranches;
    others.removeAll(m_answer.status->branch);
    return others;
}

std::optional<GitBadge> GitStatusModel::badge(const QString &path) const
{
    if (!m_answer.status)
        return std::nullopt;
    const auto found = m_answer.status->fileBadges.constFind(standardized(path));
    return found == m_answer.status->fileBadges.cend() ? std::nullopt
                                                       : std::optional(found.value());
}

bool GitStatusModel::isStaged(const QString &path) const
{
    return m_answer.status && m_answer.status->stagedPaths.contains(standardized(path));
}

bool GitStatusModel::isDirtyDirectory(const QString &path) const
{
    return m_answer.status && m_answer.status->dirtyDirs.contains(standardized(path));
}

void GitStatusModel::clearLastError()
{
    setLastError(std::nullopt);
}

void GitStatusModel::setLastError(std::optional<QString> error)
{
    if (error == m_lastError)
        return;
    m_lastError = std::move(error);
    Q_EMIT lastErrorChanged();
}

void GitStatusModel::switchBranch(const QString &branch, std::function<void(bool)> done)
{
    // Outside a working tree, or before Git first answered, nothing runs and nothing is
    // reported.
    if (!m_answer.status) {
        if (done)
            done(false);
        return;
    }
    // Git's own message is not localised and often long; the alert names the branch and
    // the usual cause.
    const QString failure = Core::localizedText(
        QStringLiteral("「{0}"
                       "」に切り替えられませんでした。未コミットの変更をコミットまたは"
                       "退避してください。"),
        QStringLiteral("Couldn't switch to “{0}”. Commit or stash your changes first."), branch);
    // Git refuses to make such a branch, but a reference written by hand can carry the
    // name; on a command line it would be an option ("-f" throws changes away).
    if (branch.startsWith(QLatin1Char('-'))) {
        setLastError(failure);
        if (done)
            done(false);
        return;
    }
    // The switch runs at the repository's top-level folder, not at the folder on show.
    runAction(m_answer.status->root, {QStringLiteral("switch"), QStringLiteral("--"), branch},
              failure, std::move(done));
}

void GitStatusModel::discardChanges(const QString &path, std::function<void(bool)> done)
{
    runOnFile({QStringLiteral("checkout")}, path,
              Core::localizedText(QStringLiteral("変更を破棄できませんでした。"),
                                  QStringLiteral("Couldn't discard the change.")),
              std::move(done));
}

void GitStatusModel::stageFile(const QString &path, std::function<void(bool)> done)
{
    runOnFile({QStringLiteral("add")}, path,
              Core::localizedText(QStringLiteral("ステージできませんでした。"),
                                  QStringLiteral("Couldn't stage the change.")),
              std::move(done));
}

void GitStatusModel::unstageFile(const QString &path, std::function<void(bool)> done)
{
    runOnFile({QStringLiteral("restore"), QStringLiteral("--staged")}, path,
              Core::localizedText(QStringLiteral("ステージを解除できませんでした。"),
                                  QStringLiteral("Couldn't unstage the change.")),
              std::move(done));
}

void GitStatusModel::runOnFile(QStringList command, const QString &path, const QString &failure,
                               std::function<void(bool)> done)
{
    if (!m_answer.status) {
        if (done)
            done(false);
        return;
    }
    // Arguments travel to Git as UTF-8 text: a path that is not UTF-8 would name
    // another file, so such a path is refused.
    if (Platform::PathCodec::hasUndecodableBytes(path)) {
        setLastError(failure);
        if (done)
            done(false);
        return;
    }
    // A path is a pattern to Git ("*.txt" would take every text file); the literal
    // form names this one file.
    command << QStringLiteral("--") << QStringLiteral(":(literal)") + path;
    runAction(m_answer.status->root, command, failure, std::move(done));
}

void GitStatusModel::runAction(const QString &folder, const QStringList &command,
                               const QString &failure, std::function<void(bool)> done)
{
    // The optional stays empty if the background job never ran, and that case counts as a failure.
    auto result = std::make_shared<std::optional<Core::Result<QByteArray>>>();
    m_services.runInBackground(
        this,
        [run = m_services.run, folder, command, result] {
            *result = run(gitArguments(folder, command, GitCall::Action));
        },
        [this, failure, result, done = std::move(done)] {
            // Success needs both a result and a successful Git run; a non-zero exit or a failed
            // start both set the failure text.
            const bool succeeded = *result && **result;
            if (!succeeded)
                setLastError(failure);
            // The refresh is forced whether or not the action succeeded, and it starts before done
            // is called.
            if (m_lastFolder)
                refresh(*m_lastFolder, true);
            if (done)
                done(succeeded);
        });
}

std::optional<GitBranchControl> GitStatusModel::branchControl() const
{
    const auto branch = currentBranch();
    if (!branch)
        return std::nullopt;
    const auto atLeastOne = [](std::optional<qint64> count) {
        // Counts that are absent or zero are hidden: ahead 0 and behind 2 give no ahead count and
        // a behind count of 2.
        return count && *count >= 1 ? count : std::nullopt;
    };
    return GitBranchControl{*branch, atLeastOne(status()->ahead), atLeastOne(status()->behind)};
}

} // namespace Browser
