#pragma once

#include "core/file_drop.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QMimeData;

namespace Core {

// The answers for one drag over one view: for each target the drag reaches, what a drop
// there would carry out, worked out off the main thread. Working it out reads the disk
// (a drag may carry a hundred thousand files, or files on a mount that never answers),
// so the main thread waits for it only briefly: as a drag comes to a target, its answer
// is waited for a few milliseconds (hoverWaitLimit: the few files of an everyday drag are
// looked at in less), and a target whose answer is not in by then gives nothing
// meanwhile, and the view takes the drag provisionally. A drop, which must be answered
// at once, waits for its answer a little longer (dropWaitLimit); when it is not in by
// then (a busy machine, a slow disk), the drop is taken and its answer is handed on when
// it comes (whenAnswered), so a late answer changes nothing of what the drop does. The
// hover and the drop read the same answer. Only the latest target's work goes on when the drag
// moves to another. Each drag starts afresh. Owned by what takes the drops; main thread.
class FileDropPlanner : public QObject
{
    Q_OBJECT
public:
    // Works out the answer for one target, off the main thread; stops early (its answer
    // then unused) when asked.
    using Plan = std::function<FolderDrop(const DraggedFiles &files, const QString &target,
                                          Qt::DropActions allowed, std::stop_token stop)>;
    using Runner = std::function<void(QObject *context, std::function<void()> work,
                                      std::function<void()> done)>;

    FileDropPlanner(Plan plan, Runner run, QObject *parent = nullptr);

    // A drag came over the view (again): what it carries is taken.
    void enter(const QMimeData *data);
    // The drag left the view, or was dropped.
    void leave();
    // Whether the drag may carry files and nothing else: false for one that surely does
    // not (no URLs, or a web address among a few); the many URLs of a large drag are
    // read off the main thread, with the answers.
    bool mayTake() const;
    // The answer for a target, or null while it is being worked out (waited for up to
    // `wait` first).
    const FolderDrop *answer(const QString &target, Qt::DropActions allowed,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // The same while a drag hovers, and for a drop.
    const FolderDrop *answerForHover(const QString &target, Qt::DropActions allowed)
    {
        return answer(target, allowed, hoverWaitLimit);
    }
    const FolderDrop *answerForDrop(const QString &target, Qt::DropActions allowed)
    {
        return answer(target, allowed, dropWaitLimit);
    }
    // Hands `carryOut` the answer for a target that answerForDrop had none for, once it is
    // in, on the main thread (a refusal where the work could give none). The work goes on
    // when the drag leaves or moves on, as the drop it answers has been taken; it ends
    // unheard only with the planner.
    void whenAnswered(const QString &target, Qt::DropActions allowed,
                      std::function<void(const FolderDrop &)> carryOut);
    // What the source hears of a drop on `target` taken before its answer is in. What will
    // go is not known yet, and a source told of a move may delete its items: it hears
    // "copied" where it allows a copy. A source that allows only a move hears "moved"
    // unless an item lies in the target already or holds it (those would stay, and be
    // deleted by the source), judged by the paths alone, or the files are not read yet;
    // then the drop is refused.
    Qt::DropAction lateDropAction(const QString &target, Qt::DropActions allowed) const;
    // Whether an answer is being worked out.
    bool isWorking() const { return !m_pending.isEmpty(); }

    // A drag of more URLs than this has them read off the main thread.
    static constexpr qsizetype readOnTheSpotUpTo = 1024;
    // A source may drop as soon as it hears the first provisional answer; the few files of
    // such a drop are looked at in well under this. Both are short enough for the window
    // to stay answering, where the files lie on a mount that never answers.
    static constexpr std::chrono::milliseconds hoverWaitLimit{10};
    static constexpr std::chrono::milliseconds dropWaitLimit{50};

Q_SIGNALS:
    // An answer came in.
    void answered();

private:
    // An answer being worked out, which the drop may wait for.
    struct Work;
    struct Pending
    {
        std::stop_source stop;
        std::shared_ptr<Work> work;
    };

    void start(const QString &key, const QString &target, Qt::DropActions allowed);
    void take(const QString &key, FolderDrop drop);

    Plan m_plan;
    Runner m_run;
    quint64 m_drag = 0;
    QList<QUrl> m_urls;
    // The files, once read; a large drag's are read with each answer.
    std::optional<DraggedFiles> m_files;
    QHash<QString, FolderDrop> m_answers;
    QHash<QString, Pending> m_pending;
};

} // namespace Core
