#pragma once

#include "core/work.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Core {

// Runs `work`, which asks the disk about `path`, off the main thread, then `done` on the
// thread of `context` unless it went meanwhile. A runner may not run `work` at all (the
// path's device has too much waiting): `done` then runs with what `work` would have left
// unset, which the asker takes as "the disk did not answer".
using DiskQuestionRunner = std::function<void(
    const QString &path, QObject *context, std::function<void()> work, std::function<void()> done)>;

// The application's: each question on the threads of its path's device (Core::Work), so
// that one stuck on a mount that stopped answering holds only that device's threads.
DiskQuestionRunner diskQuestionsOnWork(Work &work = Work::shared());

// How long a batch of questions waits for its slowest answer: a local disk answers in
// microseconds and a network share in milliseconds; a mount that hangs never answers.
inline constexpr std::chrono::seconds diskAnswerPatience{2};

// Calls `giveUp` on the thread of `context`, unless it went, once the asker stops waiting
// for answers still to come: after diskAnswerPatience unless a test says when. Gives back
// what stops the wait (none: nothing to stop), called once every answer came, so that
// nothing of the batch is left waiting.
using DiskPatience =
    std::function<std::function<void()>(QObject *context, std::function<void()> giveUp)>;
DiskPatience diskPatience(std::chrono::milliseconds patience = diskAnswerPatience);

namespace DiskQuestionsDetail {
// The answers of one batch, gathered on the asker's thread.
template <typename Answer> struct Batch
{
    QHash<QString, Answer> answers;
    qsizetype unanswered = 0;
    std::function<void(QHash<QString, Answer>)> answered;
    std::function<void()> stopWaiting;

    void handOver()
    {
        if (auto stop = std::exchange(stopWaiting, nullptr))
            stop();
        if (auto take = std::exchange(answered, nullptr))
            take(std::exchange(answers, {}));
    }
};
} // namespace DiskQuestionsDetail

// Asks `question` about each of `paths` (each once), each through `run` on its own, and
// hands `answered` the answers together on the thread of `context`, unless it went: once
// every path has answered, at the latest when `patience` gives up. A path the runner did
// not run, or whose answer had not come by then, is left out; one that answers later is
// dropped; the wait ends with the last answer. Main thread.
template <typename Answer>
void askEachPath(const DiskQuestionRunner &run, QObject *context, const QStringList &paths,
                 std::function<Answer(const QString &path)> question,
                 std::function<void(QHash<QString, Answer>)> answered,
                 const DiskPatience &patience = diskPatience())
{
    using Batch = DiskQuestionsDetail::Batch<Answer>;
    auto batch = std::make_shared<Batch>();
    batch->answered = std::move(answered);
    QStringList asked;
    for (const QString &path : paths)
        if (!path.isEmpty() && !asked.contains(path))
            asked.append(path);
    batch->unanswered = asked.size();
    if (asked.isEmpty())
        return batch->handOver();
    for (const QString &path : asked) {
        auto answer = std::make_shared<std::optional<Answer>>();
        run(
            path, context, [answer, path, question] { answer->emplace(question(path)); },
            [batch, answer, path] {
                if (*answer && batch->answered)
                    batch->answers.insert(path, std::move(**answer));
                if (--batch->unanswered == 0)
                    batch->handOver();
            });
    }
    if (batch->answered)
        batch->stopWaiting = patience(context, [batch] { batch->handOver(); });
}

} // namespace Core
