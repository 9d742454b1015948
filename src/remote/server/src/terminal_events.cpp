#include "remote_server/terminal_events.h"

#include "remote_server/remote_server.h"
#include "terminal/session_store.h"

namespace Remote::Server {

void forwardTerminalEvents(Terminal::TerminalSessionStore &store, RemoteServer &server)
{
    using Store = Terminal::TerminalSessionStore;
    QObject::connect(&store, &Store::sessionOutput, &server, &RemoteServer::terminalOutput);
    QObject::connect(&store, &Store::sessionClosed, &server, &RemoteServer::terminalClosed);
    QObject::connect(&store, &Store::liveSessionsChanged, &server,
                     &RemoteServer::terminalSessionsChanged);
    // A closed window takes its sessions along; the list is sent again once its store
    // has left the sources.
    QObject::connect(&store, &QObject::destroyed, &server, &RemoteServer::terminalSessionsChanged,
                     Qt::QueuedConnection);
}

} // namespace Remote::Server
