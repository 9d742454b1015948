#pragma once

#include "core/disk_questions.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace Core {

// Whether the paths a view shows are there, and whether they are folders, learnt off
// the main thread. The sidebar and the folder launcher ask as they draw; asked on the
// main thread, a path on a network mount that has stopped answering would freeze the
// window. A path not answered yet counts as there, so nothing is greyed or hidden on a
// guess; an answer that changes whether a path is there or a folder is announced.
// Checks run one batch at a time, each path on its own device's threads: a path on a
// mount that hangs holds neither the other paths of its batch (it stays unanswered once
// the batch stops waiting) nor the batches after it. Main thread.
class PathPresence : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        Unknown,
        Missing,
        Folder,
        Other
    };
    // Runs a question about a path off the main thread, then its answer on it.
    using Runner = DiskQuestionRunner;
    // What is at a path; called off the main thread.
    using Probe = std::function<Kind(const QString &path)>;

    // Without a runner nothing is asked and every path counts as there, but `ask` reads
    // the disk at once. `patience` says when a batch stops waiting for its last answers.
    PathPresence(Runner run, Probe probe, QObject *parent = nullptr,
                 DiskPatience patience = diskPatience());

    // What was last learnt of `path`; the first question about it starts a check.
    Kind kind(const QString &path);
    bool mayExist(const QString &path) { return kind(path) != Kind::Missing; }
    bool mayBeFolder(const QString &path);
    // What is at `path` may have changed (its watcher reported): it is checked again.
    void recheck(const QString &path);
    // Runs `then` on the main thread with what is at `path`: at once when it is known,
    // otherwise once the disk has answered (beside the batches, so that a click does not
    // wait behind a mount that hangs).
    void ask(const QString &path, std::function<void(Kind)> then);

    // What the disk says is at `path`.
    static Kind probeDisk(const QString &path);

Q_SIGNALS:
    void changed(const QString &path, Core::PathPresence::Kind kind);

private:
    void startBatch();
    void learn(const QString &path, Kind kind);

    Runner m_run;
    Probe m_probe;
    DiskPatience m_patience;
    QHash<QString, Kind> m_known;
    QStringList m_queued;
    bool m_batchUnderWay = false;
    QHash<QString, QList<std::function<void(Kind)>>> m_asked;
};

} // namespace Core
