#include "remote_server/terminal_events.h"

#include "remote_server/remote_server.h"
#include "terminal/session_store.h"

namespace Remote::Server {

void forwardTerminalEvents(Terminal::TerminalSessionStore &store,
                           const Core::RemoteTerminalSource *source, RemoteServer &server)
{
    using Store = Terminal::TerminalSessionStore;
    QObject::connect(&store, &Store::sessionOutput, &server,
                     [&server, source](const QString &path, const QByteArray &bytes) {
                         server.terminalOutput(source, path, bytes);
                     });
    QObject::connect(
        &store, &Store::sessionClosed, &server,
        [&server, source](const QString &path) { server.terminalClosed(source, path); });
    QObject::connect(&store, &Store::liveSessionsChanged, &server,
                     &RemoteServer::terminalSessionsChanged);
    // A closed window takes its sessions along; the list is sent again once its store
    // has left the sources.
    QObject::connect(&store, &QObject::destroyed, &server, &RemoteServer::terminalSessionsChanged,
                     Qt::QueuedConnection);
}

} // namespace Remote::Server
