#pragma once

#include "browser/browser_services.h"
#include "browser/git_status.h"

#include <QHash>
#include <QObject>

#include <chrono>
#include <optional>

namespace Browser {

// What the Git control at the end of the path bar shows: the current branch and the
// commits not yet pushed and not yet pulled (each only when there is at least one).
struct GitBranchControl
{
    QString branch;
    std::optional<qint64> ahead;
    std::optional<qint64> behind;
    bool operator==(const GitBranchControl &) const = default;
};

// Recent Git answers by folder, shared by every browser so that several tabs on one
// folder, or a quick return to it, do not start Git again. Made once by the
// application; never pruned while it runs (one small entry per folder shown).
class GitStatusCache
{
public:
    struct Known
    {
        GitAnswer answer;
        std::chrono::steady_clock::time_point fetchedAt;
    };

    const Known *find(const QString &folder) const;
    void store(const QString &folder, Known known) { m_known.insert(folder, std::move(known)); }

private:
    QHash<QString, Known> m_known;
};

// The Git state of the folder one browser shows: the branch, a badge per changed path,
// staged paths, folders holding changes, ahead/behind and the local branches, and the
// error text of the latest failed Git action. Owned by the browser; it asks Git through
// the handed-in runner off the main thread, and only its newest fetch may publish.
class GitStatusModel : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        GitRunner run;
        BackgroundRunner runInBackground;
        std::function<std::chrono::steady_clock::time_point()> clock;
        GitStatusCache *cache = nullptr;
    };

    explicit GitStatusModel(Services services, QObject *parent = nullptr);

    const std::optional<GitRepoStatus> &status() const { return m_answer.status; }
    // Git could not be started for a folder inside a working tree: the path bar says so
    // where the branch would show.
    bool isGitMissing() const { return m_answer.gitMissing; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    void clearLastError();

    // Asks again unless an answer for the folder is younger than two seconds; `force`
    // asks in any case (after a change of the folder's files).
    void refresh(const QString &folder, bool force);
    quint64 generation() const { return m_generation; }

    std::optional<QString> currentBranch() const;
    QStringList otherLocalBranches() const;
    std::optional<GitBadge> badge(const QString &path) const;
    bool isStaged(const QString &path) const;
    bool isDirtyDirectory(const QString &path) const;

    // Switches the working tree to a local branch, then refreshes. A failure sets
    // lastError to Git's own message.
    // Returns a file to its content at the latest commit, then refreshes. A failure sets
    // lastError.
    // Both run Git in the status's top-level folder; without a status nothing runs and
    // nothing is reported. `done`, when given, gets whether it succeeded.
    void switchBranch(const QString &branch, std::function<void(bool)> done = {});
    void discardChanges(const QString &path, std::function<void(bool)> done = {});
    // The path bar's Git control; none outside a working tree or without a branch name.
    std::optional<GitBranchControl> branchControl() const;
    // Adds a file's changes to the next commit, or takes them out again, then refreshes.
    // Nothing without a status; a failure (a path Git cannot be given as it is) sets
    // lastError; `done`, when given, gets whether it succeeded.
    void stageFile(const QString &path, std::function<void(bool)> done = {});
    void unstageFile(const QString &path, std::function<void(bool)> done = {});

    // Runs a Git command that changes the working tree in `folder` off the main thread;
    // on failure (judged by Git's exit status alone) sets `failure` as the error, then
    // refreshes the latest folder; `done`, when given, gets whether it succeeded.
    void runAction(const QString &folder, const QStringList &command, const QString &failure,
                   std::function<void(bool)> done = {});
    // Shows the failure of an action that was refused before Git could run.
    void reportFailure(const QString &failure) { setLastError(failure); }

Q_SIGNALS:
    void statusChanged();
    void lastErrorChanged();

private:
    void publish(const GitAnswer &answer);
    void setLastError(std::optional<QString> error);
    // Runs the command on one file, named literally from the repository's root.
    void runOnFile(QStringList command, const QString &path, const QString &failure,
                   std::function<void(bool)> done);

    Services m_services;
    GitAnswer m_answer;
    std::optional<QString> m_lastError;
    quint64 m_generation = 0;
    std::optional<QString> m_lastFolder;
};

} // namespace Browser
