#pragma once

#include "remote_server/remote_identity.h"
#include "remote_server/remote_server.h"

#include "core/work.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace Platform {
class HostName;
}

namespace Remote::Server {

// What the remote-access module gives the program. The network, the sealing and their
// libraries live in that module, loaded when remote access is first needed, so that a
// start with remote access off loads none of them.
struct RemoteAccessParts
{
    // A server that serves the terminals and files of `front`; the caller owns it. It
    // takes remote.json as `stored` holds it; when none is given it has the file read
    // off the main thread and serves nothing until the file answers.
    RemoteServer *(*makeServer)(RemoteServer &front, Platform::HostName &hostName,
                                std::optional<StoredRemoteIdentity> stored);
    // The settings page of a server that makeServer made.
    QWidget *(*makeSettingsTab)(RemoteServer &server, const QString &appName, QWidget *parent);
};

using RemoteAccessPartsEntry = const RemoteAccessParts *(*)();
inline constexpr char remoteAccessPartsSymbol[] = "velmoraRemoteAccessParts";

// The module's parts, loaded with the first call; null when the module is missing.
const RemoteAccessParts *loadRemoteAccessModule();

// The server the windows report to from the start. It keeps their terminals and the file
// source, and makes the real server, loading the module, only when remote access is
// needed: when it starts, or when its settings page is first shown. The module is read
// off the main thread, on the threads of the disk the program is on; from then on
// everything is passed on to the real server.
class DeferredRemoteServer final : public RemoteServer
{
    Q_OBJECT

public:
    using LoadParts = std::function<const RemoteAccessParts *()>;
    using MakeHostName = std::function<std::unique_ptr<Platform::HostName>()>;

    // `enabled` is the stored switch as read at start. `loadParts` runs on a thread of
    // `work`; the rest on the thread that made the server.
    DeferredRemoteServer(bool enabled, LoadParts loadParts, MakeHostName makeHostName,
                         QObject *parent = nullptr, Core::Work *work = &Core::Work::shared());
    ~DeferredRemoteServer() override;

    // remote.json as read at start (off the main thread): its switch, and what the real
    // server takes rather than read the file itself as it is made. False when the real
    // server was made before: it has the file read for itself, and starts once that
    // read finds the switch on.
    bool takeStored(StoredRemoteIdentity stored);

    bool isEnabled() const override;
    bool isRunning() const override;
    // Makes the real server once the module is loaded, and starts it. The windows ask
    // only once they have painted, so the loading never holds up a first paint.
    void start() override;

    // Loads the module the first time, makes the real server, then calls `then` here with
    // it, or with null when the module cannot be loaded. At once when that was done before.
    void whenLoaded(std::function<void(RemoteServer *)> then);
    // The real server once it is made; null before and without the module.
    RemoteServer *server() const { return m_server.get(); }
    // The settings page of the real server. Until the module is in, a page that says it is
    // loading and takes the real page when it comes, or says why there is none.
    QWidget *makeSettingsTab(const QString &appName, QWidget *parent);

    bool hasCompanions() const override;
    void forwardOutput(const QString &path, const QByteArray &bytes) override;
    void forwardClosed(const QString &path) override;
    void forwardSessions() override;

private:
    void loaded(const RemoteAccessParts *parts);

    bool m_enabled;
    LoadParts m_loadParts;
    MakeHostName m_makeHostName;
    Core::Work *m_work;
    const RemoteAccessParts *m_parts = nullptr;
    bool m_loading = false;
    bool m_loadTried = false;
    std::vector<std::function<void(RemoteServer *)>> m_whenLoaded;
    std::unique_ptr<Platform::HostName> m_hostName;
    std::unique_ptr<RemoteServer> m_server;
    std::optional<StoredRemoteIdentity> m_stored;
};

} // namespace Remote::Server
