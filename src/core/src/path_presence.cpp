/*
 * Answers whether a path is missing, a folder or something else, caching each answer in m_known
 * and getting new answers through the runner m_run. kind and recheck queue paths that startBatch
 * probes in batches, one batch at a time; ask probes a single path and calls back everyone waiting
 * on it. learn stores each answer, serves those waiters and emits changed only when the answer
 * alters whether the path counts as present or as a folder. Without a runner, kind answers Unknown
 * and ask probes on the spot.
 */
#include "core/path_presence.h"

#include "platform/file_system.h"

#include <memory>
#include <utility>

namespace Core {

PathPresence::PathPresence(Runner run, Probe probe, QObject *parent, DiskPatience patience)
    : QObject(parent), m_run(std::move(run)), m_probe(probe ? std::move(probe) : &probeDisk),
      m_patience(std::move(patience))
{
}

PathPresence::Kind PathPresence::probeDisk(const QString &path)
{
    switch (Platform::pathKindOnDisk(path)) {
    case Platform::PathKind::Missing:
        return Kind::Missing;
    case Platform::PathKind::Folder:
        return Kind::Folder;
    case Platform::PathKind::Other:
        break;
    }
    return Kind::Other;
}

PathPresence::Kind PathPresence::kind(const QString &path)
{
    const auto found = m_known.constFind(path);
    if (found != m_known.cend())
        return *found;
    // Nothing is cached or queued here, so each such call answers Unknown.
    if (!m_run || path.isEmpty())
        return Kind::Unknown;
    // Unknown is stored first, so later calls return from the cache instead of queueing the path
    // again.
    m_known.insert(path, Kind::Unknown);
    m_queued.append(path);
    startBatch();
    // Read back rather than returning Unknown: if the batch finished before startBatch returned,
    // its answer is already learnt.
    return m_known.value(path, Kind::Unknown);
}

bool PathPresence::mayBeFolder(const QString &path)
{
    // A path not yet probed counts as a possible folder.
    const Kind known = kind(path);
    return known == Kind::Unknown || known == Kind::Folder;
}

void PathPresence::recheck(const QString &path)
{
    // A path already queued is not queued twice; a known path keeps its old answer until the new
    // one is learnt.
    if (!m_run || path.isEmpty() || m_queued.contains(path))
        return;
    if (!m_known.contains(path))
        m_known.insert(path, Kind::Unknown);
    m_queued.append(path);
    startBatch();
}

void PathPresence::startBatch()
{
    // One batch at a time: paths queued meanwhile wait for the completion below, which starts the
    // next batch with them.
    if (m_batchUnderWay || m_queued.isEmpty())
        return;
    m_batchUnderWay = true;
    const QStringList paths = std::exchange(m_queued, {});
    askEachPath<Kind>(
        m_run, this, paths, m_probe,
        [this, paths](const QHash<QString, Kind> &kinds) {
            m_batchUnderWay = false;
            // A path the batch gave no answer for keeps its cached kind, which is Unknown for one
            // asked through kind.
            for (const QString &path : paths)
                if (const auto found = kinds.constFind(path); found != kinds.cend())
                    learn(path, *found);
            startBatch();
        },
        m_patience);
}

void PathPresence::ask(const QString &path, std::function<void(Kind)> then)
{
    const Kind known = m_known.value(path, Kind::Unknown);
    // Without a runner an unknown path is probed on the spot, on the caller's thread.
    if (known != Kind::Unknown || !m_run)
        return then(known == Kind::Unknown ? m_probe(path) : known);
    auto &waiting = m_asked[path];
    waiting.append(std::move(then));
    if (waiting.size() > 1)
        return; // already being asked
    // The shared answer carries the probe's result from the work to the completion; learn then
    // calls every waiter collected meanwhile.
    auto answer = std::make_shared<Kind>(Kind::Unknown);
    m_run(
        path, this, [path, answer, probe = m_probe] { *answer = probe(path); },
        [this, path, answer] { learn(path, *answer); });
}

void PathPresence::learn(const QString &path, Kind kind)
{
    const Kind before = m_known.value(path, Kind::Unknown);
    m_known.insert(path, kind);
    for (const auto &then : m_asked.take(path))
        then(kind);
    // Unknown counts as a folder that is there: learning that it is one changes no row.
    const auto present = [](Kind k) { return k != Kind::Missing; };
    const auto folder = [](Kind k) { return k == Kind::Unknown || k == Kind::Folder; };
    // Unknown to Folder emits nothing; Unknown to Other changes folder-ness and Unknown to Missing
    // changes presence, so both emit.
    if (present(kind) != present(before) || folder(kind) != folder(before))
        Q_EMIT changed(path, kind);
}

} // namespace Core
