#pragma once

#include "browser/browser_services.h"
#include "browser/git_status.h"

#include <QString>

#include <functional>
#include <optional>

namespace Browser {
class GitStatusModel;
}

namespace Tools {

// Where the committed versions of files are written for a comparison: a folder of this
// user's alone (0700, not a link, owned by the user) under the private runtime folder,
// else under the cache folder; never the shared temporary folder. What an earlier run
// left there is removed by removeLeftovers at start-up.
class CommittedCopies
{
public:
    explicit CommittedCopies(QString folder) : m_folder(std::move(folder)) {}
    // In the folder below the user's runtime folder, or cache folder without one.
    static CommittedCopies atDefaultFolder();

    const QString &folder() const { return m_folder; }
    // Writes `bytes` as `name` (mode 0600) into a new folder of its own: the path of the
    // copy, or none when the folders cannot be made private or the write fails.
    std::optional<QString> write(const QString &name, const QByteArray &bytes) const;
    void removeLeftovers() const;
    // The same on a worker, so that a start does not wait for the disk; a copy written in
    // this process waits for it first, so it is never taken for a leftover.
    void removeLeftoversInBackground() const;

private:
    QString m_folder;
};

struct GitActionServices
{
    Browser::GitRunner run;
    Browser::BackgroundRunner runInBackground;
    CommittedCopies copies;
};

// The Git actions on files the user picks, in the working tree of the folder a browser
// shows: stage, unstage, commit, and the committed version of a file for a comparison.
// Each runs Git in the top-level folder of the model's status, shows its failure
// through the model's error, and ends with a forced refresh of the model. Without a
// status nothing runs. Switching branches and discarding a change are the model's own.
// Made for one call or kept by the caller; it holds nothing the calls need afterwards.
class GitActions
{
public:
    GitActions(Browser::GitStatusModel &model, GitActionServices services);

    void stageFile(const QString &path, std::function<void(bool)> done = {});
    void unstageFile(const QString &path, std::function<void(bool)> done = {});
    // Stages every change first when `stageAll`; a message blank after trimming commits
    // nothing.
    void commit(const QString &message, bool stageAll);
    // The file's version at HEAD copied into a folder of its own; none outside the
    // working tree, for a path Git has not committed, or when the copy fails.
    void headVersion(const QString &path, std::function<void(std::optional<QString>)> done);

    // The same for a file of any working tree, found by asking Git for the top-level
    // folder of the file's folder: for callers without a model at hand.
    static void committedCopy(const QString &path, GitActionServices services,
                              std::function<void(std::optional<QString>)> done);

    // Whether the message can be committed: something is left after trimming.
    static bool canCommit(const QString &message);
    static QString commitFailureText();

private:
    Browser::GitStatusModel &m_model;
    GitActionServices m_services;
};

} // namespace Tools
