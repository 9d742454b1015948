/*
 * Exports a C entry point that returns a constant table of two factories: one builds the
 * remote-access server and the other its settings tab.
 */
#include "remote_server/deferred_remote_server.h"
#include "remote_server/remote_access_server.h"
#include "remote_server/ui/remote_settings_tab.h"

// The entry of the remote-access module; the program reaches everything in it from here.
namespace {

Remote::Server::RemoteServer *makeServer(Remote::Server::RemoteServer &front,
                                         Platform::HostName &hostName,
                                         std::optional<Remote::Server::StoredRemoteIdentity> stored)
{
    Remote::Server::RemoteServerSetup setup;
    setup.hostName = &hostName;
    setup.front = &front;
    setup.stored = std::move(stored);
    return new Remote::Server::RemoteAccessServer(std::move(setup));
}

QWidget *makeSettingsTab(Remote::Server::RemoteServer &server, const QString &appName,
                         QWidget *parent)
{
    // The cast holds only for a server made by makeServer.
    return new Remote::Server::Ui::RemoteSettingsTab(
        static_cast<Remote::Server::RemoteAccessServer &>(server), appName, parent);
}

constexpr Remote::Server::RemoteAccessParts parts{makeServer, makeSettingsTab};

} // namespace

// extern "C" with default visibility keeps the name unmangled and exported, so it can be found by
// symbol name.
extern "C" __attribute__((visibility("default"))) const Remote::Server::RemoteAccessParts *
velmoraRemoteAccessParts()
{
    // The static_assert fails the build if this signature stops matching RemoteAccessPartsEntry.
    static_assert(std::is_same_v<decltype(&velmoraRemoteAccessParts),
                                 Remote::Server::RemoteAccessPartsEntry>);
    return &parts;
}
