#include "remote_server/remote_server.h"

namespace Remote::Server {

void RemoteServer::setSource(Core::RemoteTerminalSource *source, QObject *owner)
{
    m_source = source;
    m_sourceOwner = owner;
}

void RemoteServer::setFileSource(Protocol::RemoteFileSource *source, QObject *owner)
{
    m_fileSource = source;
    m_fileSourceOwner = owner;
}

Core::RemoteTerminalSource *RemoteServer::source() const
{
    return m_sourceOwner ? m_source : nullptr;
}

Protocol::RemoteFileSource *RemoteServer::fileSource() const
{
    return m_fileSourceOwner ? m_fileSource : nullptr;
}

void connectRemoteServer(RemoteServer &server, Core::RemoteTerminalSource *source,
                         QObject *sourceOwner)
{
    server.setSource(source, sourceOwner);
    if (!server.isEnabled() || server.isRunning())
        return;
    server.start();
}

} // namespace Remote::Server
