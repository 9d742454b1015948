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
}

} // namespace Remote::Server
