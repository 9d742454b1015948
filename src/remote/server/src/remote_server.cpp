#include "remote_server/remote_server.h"

namespace Remote::Server {

void RemoteServer::addSource(Core::RemoteTerminalSource *source, QObject *owner)
{
    m_terminals.add(source, owner);
}

void RemoteServer::setFileSource(Protocol::RemoteFileSource *source, QObject *owner)
{
    m_fileSource = source;
    m_fileSourceOwner = owner;
}

void RemoteServer::terminalOutput(const QString &, const QByteArray &) {}

void RemoteServer::terminalClosed(const QString &) {}

void RemoteServer::terminalSessionsChanged() {}

Protocol::RemoteFileSource *RemoteServer::fileSource() const
{
    return m_fileSourceOwner ? m_fileSource : nullptr;
}

void connectRemoteServer(RemoteServer &server, Core::RemoteTerminalSource *source,
                         QObject *sourceOwner)
{
    server.addSource(source, sourceOwner);
    if (!server.isEnabled() || server.isRunning())
        return;
    server.start();
}

} // namespace Remote::Server
