/*
 * Keeps the server's registry of terminal sources and its file source, and decides which terminal
 * events reach companions. A path belongs to the first live source, in the order sources were
 * added, that lists it. Output from any other source listing the same path is dropped. A close is
 * forwarded as closed only when the closing source came first; otherwise the session list is sent
 * again. The file source is handed out only while its owner pointer is non-null.
 */
#include "remote_server/remote_server.h"

namespace Remote::Server {

void RemoteServer::addSource(Core::RemoteTerminalSource *source, QObject *owner)
{
    m_terminals.add(source, owner);
}

void RemoteServer::removeSource(Core::RemoteTerminalSource *source)
{
    QStringList served;
    // The paths this source serves are gathered before removal, because afterwards sourceOf no
    // longer finds it; each gathered path is then reported closed.
    if (m_terminals.sources().contains(source)) {
        for (const Core::RemoteTerminalInfo &info : source->remoteSessions()) {
            if (m_terminals.sourceOf(info.path) == source)
                served.append(info.path);
        }
    }
    m_terminals.remove(source);
    for (const QString &path : served)
        forwardClosed(path);
}

void RemoteServer::setFileSource(Protocol::RemoteFileSource *source, QObject *owner)
{
    m_fileSource = source;
    m_fileSourceOwner = owner;
}

void RemoteServer::terminalOutput(const Core::RemoteTerminalSource *from, const QString &path,
                                  const QByteArray &bytes)
{
    if (hasCompanions() && m_terminals.sourceOf(path) == from)
        forwardOutput(path, bytes);
}

void RemoteServer::terminalClosed(const Core::RemoteTerminalSource *from, const QString &path)
{
    // The closing window no longer lists the folder; another window may.
    const QList<Core::RemoteTerminalSource *> order = m_terminals.sources();
    const Core::RemoteTerminalSource *other = m_terminals.sourceOf(path);
    const qsizetype closing = order.indexOf(from);
    // Example: with order [A, B], A closes and sourceOf returns B, so 0 < 1 and the path is
    // closed. If B closes while A still lists it, 1 < 0 fails and only the list is resent. A
    // source that is not registered (index -1) counts as serving only when no source lists the
    // path.
    const bool wasServed = !other || (closing >= 0 && closing < order.indexOf(other));
    if (wasServed)
        forwardClosed(path);
    else
        forwardSessions();
}

Protocol::RemoteFileSource *RemoteServer::fileSource() const
{
    return m_fileSourceOwner ? m_fileSource : nullptr;
}

void connectRemoteServer(RemoteServer &server, Core::RemoteTerminalSource *source,
                         QObject *sourceOwner)
{
    server.addSource(source, sourceOwner);
}

void startRemoteServerIfSwitchedOn(RemoteServer &server)
{
    // Returns early when switched off or already running, so it may be called more than once.
    if (!server.isEnabled() || server.isRunning())
        return;
    server.start();
}

} // namespace Remote::Server

// Its meta-object code here rather than with the others of the library: they hold the
// network classes, which the program keeps out of its start.
#include "remote_server/moc_remote_server.cpp"
