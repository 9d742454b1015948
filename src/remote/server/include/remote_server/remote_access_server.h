#pragma once

#include "core/background_saver.h"
#include "core/work.h"

#include "remote_server/local_address.h"
#include "remote_server/relay_status.h"
#include "remote_server/remote_identity.h"
#include "remote_server/remote_server.h"

#include "remote_protocol/remote_pairing.h"

#include <QHostAddress>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class HostName;
}

namespace Remote::Protocol {
class RemoteReplayMemory;
}

namespace Remote::Server {

class RemoteHub;
class RemoteLANServer;
class RemoteRelayLink;

// What the remote server takes from its surroundings; tests hand in their own.
struct RemoteServerSetup
{
    // The folder of remote.json.
    QString folder = remoteIdentityFolder();
    // Not owned; outlives the server.
    Platform::HostName *hostName = nullptr;
    std::function<QList<NetworkInterfaceRecord>()> interfaces = systemNetworkInterfaces;
    QHostAddress listenAddress = QHostAddress::Any;
    // The relay base address, read at every start.
    std::function<QString()> relayEndpoint;
    // The server the windows report to when it is not this one (it stands in until
    // remote access is first needed): the terminals and files served are its. Not owned.
    RemoteServer *front = nullptr;
    // remote.json as read already; none: the server asks `work` to read it with
    // `readStored`, off the main thread, and serves nothing until it has the answer.
    std::optional<StoredRemoteIdentity> stored;
    Core::Work *work = &Core::Work::shared();
    std::function<StoredRemoteIdentity(const QString &folder)> readStored =
        StoredRemoteIdentity::read;
    // Moves a remote.json that gave no identity aside; run by `work` like `readStored`.
    std::function<Core::Result<QString>(const QString &folder, const QDateTime &now)> keepAside =
        RemoteIdentity::keepAside;
};

// Remote access itself: owns the identity and its file, starts and stops the hub, the
// local-network listener and the relay link, and publishes its state for the settings
// tab. The hub reaches the terminals and files through the sources the window gives.
//
// Made without remote.json, the server reads it off the main thread (the disk that holds
// it may not answer) and until then neither starts, nor switches, nor writes anything:
// a new identity written over a file not read yet would unpair the user's devices. Once
// the file answers the server takes it as if it had been handed over, and starts if it
// is switched on.
//
// A start waits for the computer's name and, the first time, for the file of the replay
// memory, opened off the main thread; a stop, a switch-off or a pairing renewal in the
// meantime makes that start give up without making or publishing anything. A
// switch-off or a renewal that cannot be saved would leave the file saying otherwise
// than the user chose, so remote access then stays stopped until the application quits,
// and statusText() says why in one line. Main thread only.
class RemoteAccessServer final : public RemoteServer
{
    Q_OBJECT

public:
    // The name of the file beside remote.json that remembers opened messages.
    static constexpr QLatin1String seenFileName{"remote-seen.bin"};

    explicit RemoteAccessServer(RemoteServerSetup setup, QObject *parent = nullptr);
    ~RemoteAccessServer() override;

    bool isEnabled() const override { return m_identity.enabled; }
    bool isRunning() const override { return m_running; }
    // Starts serving unless running, starting or held stopped; completes once the
    // computer's name is known.
    void start() override;
    void stop();
    void setEnabled(bool on);
    void regeneratePairing();
    // Waits until the identity handed to be written is on disk (the writes happen off the
    // main thread); for tests, which read the file afterwards.
    bool flush();

    // Whether remote.json has been read; until then the switch stays off and nothing runs.
    bool isRead() const { return m_read; }
    bool isStarting() const { return m_starting; }
    qsizetype clientCount() const { return m_clientCount; }
    bool isRelayOnline() const { return m_relayStatus == RelayStatus::Online; }
    RelayStatus relayStatus() const { return m_relayStatus; }
    // What the pairing code carries while running.
    std::optional<Protocol::RemotePairing> pairing() const { return m_pairing; }
    // Empty, or one line on why remote access stays stopped.
    QString statusText() const { return m_statusText; }
    const RemoteIdentity &identity() const { return m_identity; }
    // Present while running: where the terminals send output and session changes.
    RemoteHub *hub() const { return m_hub.get(); }

    bool hasCompanions() const override { return m_running && m_clientCount > 0; }
    void forwardOutput(const QString &path, const QByteArray &bytes) override;
    void forwardClosed(const QString &path) override;
    void forwardSessions() override;

Q_SIGNALS:
    // Any published value changed (running, clients, relay, pairing, switch, status).
    void changed();

private:
    class Sources;

    // Asks for remote.json off the main thread, again once its disk has room if it had none.
    void readStoredFile();
    // Runs `work` on the threads of the folder's disk and `done` with its answer here; a
    // disk with too much waiting is asked again once it answers. `what` names it in the log.
    template <typename Answer>
    void askOfFolderDisk(const char *what, std::function<Answer()> work,
                         std::function<void(const Answer &)> done);
    // Takes remote.json as read: its identity, or a new one in place of a missing or
    // unreadable file.
    void takeStored(const StoredRemoteIdentity &read);
    // The computer's name came: serves once the replay memory's file is open.
    void finishStart(quint64 generation, const QString &name);
    // Opens the replay memory's file (and makes its private folder) off the main thread.
    void openSeenFile();
    // Writes the nonces of the messages opened so far to the replay file on its disk's
    // threads, then calls `kept` here: a message acts only once a restart would refuse
    // it again, and a hung disk holds remote access, not the window.
    void recordSeen(std::function<void()> kept);
    // Makes the hub and its transports for the start under way, and publishes them.
    void serve();
    quint16 listen();
    void tearDown();
    // Hands the identity to be written; `saved` runs once it is on disk.
    void save(std::function<void()> saved = {});
    // Saves the identity; when that fails the stored file no longer says what the user
    // chose, so remote access is held stopped for the rest of this run. `saved` runs
    // once it is on disk, unless remote access is held.
    void saveOrHold(std::function<void()> saved = {});
    // Stops remote access for the rest of this run, with statusText() saying why.
    void hold();
    // Moves a stored file that gave no identity aside, off the main thread, before a new
    // one is written; where that fails, nothing is written this run and remote access is
    // held stopped. The server counts as read once the file is out of the way.
    void keepUnreadFileAside(const Core::Error &why);
    void publish();

    RemoteServerSetup m_setup;
    Core::BackgroundSaver m_file;
    RemoteIdentity m_identity;
    std::unique_ptr<Sources> m_sources;
    std::shared_ptr<Protocol::RemoteReplayMemory> m_seen;
    std::unique_ptr<RemoteHub> m_hub;
    std::unique_ptr<RemoteLANServer> m_lan;
    std::unique_ptr<RemoteRelayLink> m_relay;
    quint64 m_generation = 0;
    bool m_starting = false;
    // The computer's name for the start under way, once it came.
    std::optional<QString> m_startName;
    bool m_openingSeen = false;
    bool m_running = false;
    bool m_held = false;
    bool m_read = false;
    bool m_storedFileInTheWay = false; // a file that could not be read nor moved aside
    qsizetype m_clientCount = 0;
    RelayStatus m_relayStatus = RelayStatus::Offline;
    std::optional<Protocol::RemotePairing> m_pairing;
    QString m_statusText;
};

} // namespace Remote::Server
