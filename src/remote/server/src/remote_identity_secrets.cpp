#include "remote_server/remote_identity.h"

#include "remote_protocol/remote_sealer.h"

// Apart from the file's reading and writing: making secrets needs the cryptography
// library, which reading whether remote access is switched on does not.
namespace Remote::Server {

RemoteIdentity RemoteIdentity::generate()
{
    RemoteIdentity identity;
    identity.token = Protocol::RemoteSealer::makeToken();
    identity.room = Protocol::RemoteSealer::makeRoom();
    identity.hostKey = Protocol::RemoteSealer::makeToken();
    return identity;
}

RemoteIdentity RemoteIdentity::renewed() const
{
    RemoteIdentity next = generate();
    next.enabled = enabled;
    return next;
}

} // namespace Remote::Server
