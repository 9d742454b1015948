/*
 * Answers, for each drop target and set of allowed actions, what dropping the dragged files there
 * would do. enter reads the dragged URLs, and leave ends the drag: it stops all pending work and
 * forgets every answer. answer looks up a cached result or starts work through the injected
 * runner, and it may wait a bounded time for that work. The worker fills a shared Work, and the
 * runner's completion callback moves the result into the cache and emits answered. whenAnswered
 * hands pending work to an actual drop, which then gets its result even if the drag has moved on.
 */
#include "core/file_drop_planner.h"

#include <QDir>
#include <QMimeData>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace Core {

namespace {

// The answers a drag keeps: it hovers over a few targets at a time, and each answer of a
// large drag holds its paths.
constexpr qsizetype keptAnswers = 16;

// Example: Copy|Move (1|2) over "/home/x" gives "3|/home/x", so one target with other allowed
// actions keeps a separate answer.
QString keyOf(const QString &target, Qt::DropActions allowed)
{
    return QString::number(allowed.toInt()) + QLatin1Char('|') + target;
}

} // namespace

struct FileDropPlanner::Work
{
    std::mutex mutex;
    std::condition_variable done;
    // Stays empty when the work was stopped, so a stopped result is never used.
    std::optional<FolderDrop> drop; // set once worked out, unless stopped
    // Set even when stopped, so a thread waiting in answer always wakes.
    bool finished = false;
    // Main thread: the drop waiting for this answer (whenAnswered).
    std::function<void(const FolderDrop &)> dropped;
};

FileDropPlanner::FileDropPlanner(Plan plan, Runner run, QObject *parent)
    : QObject(parent), m_plan(std::move(plan)), m_run(std::move(run))
{
    Q_ASSERT(m_plan && m_run);
}

void FileDropPlanner::enter(const QMimeData *data)
{
    // Starts from nothing, so work and answers of an earlier drag never carry over.
    leave();
    m_urls = uriList(data);
    // Larger lists are turned into paths by the worker, from m_urls, off this thread.
    if (m_urls.size() <= readOnTheSpotUpTo)
        m_files = DraggedFiles::fromUrls(m_urls);
}

void FileDropPlanner::leave()
{
    // Completions that captured an older counter value are ignored.
    ++m_drag;
    for (Pending &pending : m_pending)
        pending.stop.request_stop();
    m_pending.clear();
    m_answers.clear();
    m_urls.clear();
    m_files.reset();
}

bool FileDropPlanner::mayTake() const
{
    // While the paths are not yet read, a non-empty URL list is taken as possibly files.
    return !m_urls.isEmpty() && (!m_files || m_files->areFiles());
}

const FolderDrop *FileDropPlanner::answer(const QString &target, Qt::DropActions allowed,
                                          std::chrono::milliseconds wait)
{
    static const FolderDrop refused;
    if (!mayTake())
        return &refused;
    const QString key = keyOf(target, allowed);
    if (!m_answers.contains(key) && !m_pending.contains(key))
        start(key, target, allowed);
    // A runner may have worked it out on the spot.
    if (const auto found = m_answers.constFind(key); found != m_answers.cend())
        return &*found;
    const std::shared_ptr<Work> work = m_pending.value(key).work;
    // With no wait, the caller gets null now and the answered signal later.
    if (!work || wait.count() <= 0)
        return nullptr;
    std::unique_lock lock(work->mutex);
    // A timeout, or work that finished stopped, gives null.
    if (!work->done.wait_for(lock, wait, [&] { return work->finished; }) || !work->drop)
        return nullptr;
    FolderDrop drop = *work->drop;
    // Unlocked before take, which emits answered and may reenter this object.
    lock.unlock();
    take(key, std::move(drop));
    return &m_answers[key];
}

void FileDropPlanner::start(const QString &key, const QString &target, Qt::DropActions allowed)
{
    // The drag moved on: what was under way for the targets it left is not needed.
    for (Pending &pending : m_pending)
        pending.stop.request_stop();
    // At most one target's work is pending at a time.
    m_pending.clear();
    std::stop_source stop;
    auto work = std::make_shared<Work>();
    m_pending.insert(key, {stop, work});
    m_run(
        this,
        [plan = m_plan, files = m_files, urls = m_urls, target, allowed, work,
         token = stop.get_token()] {
            FolderDrop drop =
                plan(files ? *files : DraggedFiles::fromUrls(urls), target, allowed, token);
            const std::lock_guard lock(work->mutex);
            if (!token.stop_requested())
                work->drop = std::move(drop);
            work->finished = true;
            work->done.notify_all();
        },
        [this, key, work, drag = m_drag] {
            // A drop is waiting: it gets the result even after the drag has left or moved on, and
            // an empty drop when the work was stopped.
            if (work->dropped) {
                std::optional<FolderDrop> drop;
                {
                    const std::lock_guard lock(work->mutex);
                    drop = work->drop;
                }
                std::exchange(work->dropped, {})(drop.value_or(FolderDrop{}));
                return;
            }
            // Work from an earlier drag, or work that was replaced, is dropped here.
            if (drag != m_drag || m_pending.value(key).work != work)
                return;
            const std::lock_guard lock(work->mutex);
            if (work->drop)
                take(key, *work->drop);
        });
}

void FileDropPlanner::whenAnswered(const QString &target, Qt::DropActions allowed,
                                   std::function<void(const FolderDrop &)> carryOut)
{
    const QString key = keyOf(target, allowed);
    if (const auto found = m_answers.constFind(key); found != m_answers.cend())
        return carryOut(*found);
    // Out of the pending work, nothing stops it: neither the drag leaving nor moving on.
    const Pending pending = m_pending.take(key);
    if (!pending.work)
        return carryOut(FolderDrop{});
    pending.work->dropped = std::move(carryOut);
}

Qt::DropAction FileDropPlanner::lateDropAction(const QString &target, Qt::DropActions allowed) const
{
    // Used when no answer is ready. Copy is offered whenever allowed; a move is offered only when
    // no item is the target, already sits directly in it, or contains it.
    if (allowed.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    if (!allowed.testFlag(Qt::MoveAction) || !m_files || !mayTake())
        return Qt::IgnoreAction;
    const QString folder = QDir::cleanPath(target);
    for (const QString &item : m_files->paths) {
        const QString path = QDir::cleanPath(item);
        const QString parent = path.section(QLatin1Char('/'), 0, -2);
        // Example: item "/a/b" refuses target "/a" as its parent and "/a/b/c" as inside it. A
        // top-level item such as "/x" has an empty parent, so it is matched against "/".
        if (path == folder || (parent.isEmpty() ? folder == u"/" : parent == folder) ||
            folder.startsWith(path == u"/" ? path : path + QLatin1Char('/')))
            return Qt::IgnoreAction;
    }
    return Qt::MoveAction;
}

void FileDropPlanner::take(const QString &key, FolderDrop drop)
{
    m_pending.remove(key);
    // The cache is emptied whole once it reaches 16 answers, rather than evicting one.
    if (m_answers.size() >= keptAnswers)
        m_answers.clear();
    m_answers.insert(key, std::move(drop));
    Q_EMIT answered();
}

} // namespace Core
