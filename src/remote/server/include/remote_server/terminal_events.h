#pragma once

namespace Core {
class RemoteTerminalSource;
}
namespace Terminal {
class TerminalSessionStore;
}

namespace Remote::Server {

class RemoteServer;

// Passes what a window's terminal sessions report on their own to the remote server:
// every block of output, a session's end and a change of the session list, and the
// store's own end. The connections end with the store.
// `source` is the store's terminal source as the server knows it.
void forwardTerminalEvents(Terminal::TerminalSessionStore &store,
                           const Core::RemoteTerminalSource *source, RemoteServer &server);

} // namespace Remote::Server
