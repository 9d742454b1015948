#include "browser/git_status_model.h"

#include "core/localized_text.h"

#include <QDir>
#include <QFileInfo>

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

const GitStatusCache::Known *GitStatusCache::find(const QString &folder) const
{
    const auto found = m_known.constFind(folder);
    return found == m_known.cend() ? nullptr : &found.value();
}

GitStatusModel::GitStatusModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    Q_ASSERT(m_services.run && m_services.runInBackground && m_services.clock && m_services.cache);
}

void GitStatusModel::refresh(const QString &folder, bool force)
{
    const QString key = standardized(folder);
    m_lastFolder = key;
    if (const auto *known = m_services.cache->find(key)) {
        publish(known->status);
        if (!force && m_services.clock() - known->fetchedAt < answerLifetime)
            return;
    }
    const quint64 generation = ++m_generation;
    m_underWay = key;
    auto result = std::make_shared<std::optional<GitRepoStatus>>();
    m_services.runInBackground(
        this, [run = m_services.run, key, result] { *result = fetchGitStatus(run, key); },
        [this, key, generation, result] {
            if (generation != m_generation)
                return;
            m_underWay.reset();
            m_services.cache->store(key, {*result, m_services.clock()});
            publish(*result);
        });
}

bool GitStatusModel::isUnderWay(const QString &folder) const
{
    return m_underWay == standardized(folder);
}

void GitStatusModel::publish(const std::optional<GitRepoStatus> &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

std::optional<QString> GitStatusModel::currentBranch() const
{
    if (!m_status || m_status->branch.isEmpty())
        return std::nullopt;
    return m_status->branch;
}

QStringList GitStatusModel::otherLocalBranches() const
{
    if (!m_status)
        return {};
    QStringList others = m_status->localBranches;
    others.removeAll(m_status->branch);
    return others;
}

std::optional<GitBadge> GitStatusModel::badge(const QString &path) const
{
    if (!m_status)
        return std::nullopt;
    const auto found = m_status->fileBadges.constFind(standardized(path));
    return found == m_status->fileBadges.cend() ? std::nullopt : std::optional(found.value());
}

bool GitStatusModel::isStaged(const QString &path) const
{
    return m_status && m_status->stagedPaths.contains(standardized(path));
}

bool GitStatusModel::isDirtyDirectory(const QString &path) const
{
    return m_status && m_status->dirtyDirs.contains(standardized(path));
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

void GitStatusModel::switchBranch(const QString &branch)
{
    if (!m_lastFolder)
        return;
    // A branch name starting with "-" would be read as an option. Git's own message is
    // not localised and often long; the alert names the branch and the usual cause.
    runChange(*m_lastFolder, {QStringLiteral("switch"), QStringLiteral("--"), branch},
              Core::localizedText(
                  QStringLiteral("「{0}"
                                 "」に切り替えられませんでした。未コミットの変更をコミットまたは"
                                 "退避してください。"),
                  QStringLiteral("Couldn't switch to “{0}”. Commit or stash your changes first."),
                  branch));
}

void GitStatusModel::discardChanges(const QString &path)
{
    const QFileInfo file(path);
    // A file name is a pattern to Git ("*.txt" would name every text file); it must name
    // this one file only.
    runChange(file.path(),
              {QStringLiteral("checkout"), QStringLiteral("--"),
               QStringLiteral(":(literal)") + file.fileName()},
              Core::localizedText(QStringLiteral("変更を破棄できませんでした。"),
                                  QStringLiteral("Couldn't discard the change.")));
}

void GitStatusModel::stageFile(const QString &path)
{
    if (!m_status)
        return;
    const QFileInfo file(path);
    runChange(file.path(),
              {QStringLiteral("add"), QStringLiteral("--"),
               QStringLiteral(":(literal)") + file.fileName()},
              Core::localizedText(QStringLiteral("ステージできませんでした。"),
                                  QStringLiteral("Couldn't stage the change.")));
}

void GitStatusModel::unstageFile(const QString &path)
{
    if (!m_status)
        return;
    const QFileInfo file(path);
    runChange(file.path(),
              {QStringLiteral("restore"), QStringLiteral("--staged"), QStringLiteral("--"),
               QStringLiteral(":(literal)") + file.fileName()},
              Core::localizedText(QStringLiteral("ステージを解除できませんでした。"),
                                  QStringLiteral("Couldn't unstage the change.")));
}

void GitStatusModel::runChange(const QString &folder, const QStringList &command,
                               const QString &failure)
{
    auto result = std::make_shared<std::optional<Core::Result<QByteArray>>>();
    m_services.runInBackground(
        this,
        [run = m_services.run, folder, command, result] {
            *result = run(gitArguments(folder, command, GitCall::Action));
        },
        [this, failure, result] {
            if (!*result || !**result)
                setLastError(failure);
            if (m_lastFolder)
                refresh(*m_lastFolder, true);
        });
}

} // namespace Browser
