/*
 * Holds terminal sources in the order they were added, each paired with an owner. An entry whose
 * owner pointer has become null is skipped by sources() and pruned when another source is added. A
 * path belongs to the first live source that lists it. remoteSessions merges all lists and keeps
 * only that first entry for a duplicated path. Snapshot, input, resize and restore go to that same
 * source, or are dropped when no source lists the path.
 */
#include "remote_server/remote_terminal_sources.h"

#include <QSet>

namespace Remote::Server {

void RemoteTerminalSources::add(Core::RemoteTerminalSource *source, QObject *owner)
{
    // Null arguments and a source that is already live are ignored. A source whose only entry has
    // lost its owner is absent from sources(), so it can be added again, and its old entry is
    // pruned on the next line.
    if (!source || !owner || sources().contains(source))
        return;
    m_entries.removeIf([](const Entry &entry) { return !entry.owner; });
    m_entries.append({source, owner});
}

void RemoteTerminalSources::remove(Core::RemoteTerminalSource *source)
{
    m_entries.removeIf([source](const Entry &entry) { return entry.source == source; });
}

QList<Core::RemoteTerminalSource *> RemoteTerminalSources::sources() const
{
    QList<Core::RemoteTerminalSource *> live;
    for (const Entry &entry : m_entries) {
        if (entry.owner)
            live.append(entry.source);
    }
    return live;
}

QList<Core::RemoteTerminalInfo> RemoteTerminalSources::remoteSessions() const
{
    QList<Core::RemoteTerminalInfo> sessions;
    QSet<QString> seen;
    for (const Core::RemoteTerminalSource *source : sources()) {
        for (const Core::RemoteTerminalInfo &info : source->remoteSessions()) {
            if (!seen.contains(info.path)) {
                seen.insert(info.path);
                sessions.append(info);
            }
        }
    }
    return sessions;
}

// Each lookup asks every source for its full session list, so the cost grows with sources times
// sessions; the first match wins.
Core::RemoteTerminalSource *RemoteTerminalSources::sourceOf(const QString &path) const
{
    for (Core::RemoteTerminalSource *source : sources()) {
        const auto sessions = source->remoteSessions();
        const bool lists = std::any_of(sessions.begin(), sessions.end(),
                                       [&](const auto &info) { return info.path == path; });
        if (lists)
            return source;
    }
    return nullptr;
}

QByteArray RemoteTerminalSources::remoteSnapshot(const QString &path) const
{
    const auto *source = sourceOf(path);
    // Returns an empty array when no live source lists the path.
    return source ? source->remoteSnapshot(path) : QByteArray();
}

void RemoteTerminalSources::remoteInput(const QString &path, const QByteArray &data)
{
    if (auto *source = sourceOf(path))
        source->remoteInput(path, data);
}

void RemoteTerminalSources::remoteResize(const QString &path, qint64 cols, qint64 rows)
{
    if (auto *source = sourceOf(path))
        source->remoteResize(path, cols, rows);
}

void RemoteTerminalSources::remoteRestoreSize(const QString &path)
{
    if (auto *source = sourceOf(path))
        source->remoteRestoreSize(path);
}

} // namespace Remote::Server
