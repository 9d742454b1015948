#include "remote_server/remote_access_server.h"

#include "remote_server/remote_hub.h"
#include "remote_server/remote_lan_server.h"
#include "remote_server/remote_relay_link.h"
#include "remote_server/replay_memory_file.h"

#include "core/localized_text.h"
#include "core/logging.h"
#include "platform/host_name.h"
#include "platform/private_file.h"
#include "remote_protocol/remote_relay.h"
#include "remote_protocol/remote_replay_memory.h"

namespace Remote::Server {

// The hub asks the server, which forwards to the sources the window gave it.
class RemoteAccessServer::Sources final : public Core::RemoteTerminalSource,
                                          public Protocol::RemoteFileSource
{
public:
    explicit Sources(RemoteServer &server) : m_server(server) {}

    QList<Core::RemoteTerminalInfo> remoteSessions() const override
    {
        const auto *source = m_server.source();
        return source ? source->remoteSessions() : QList<Core::RemoteTerminalInfo>{};
    }
    QByteArray remoteSnapshot(const QString &path) const override
    {
        const auto *source = m_server.source();
        return source ? source->remoteSnapshot(path) : QByteArray();
    }
    void remoteInput(const QString &path, const QByteArray &data) override
    {
        if (auto *source = m_server.source())
            source->remoteInput(path, data);
    }
    void remoteResize(const QString &path, qint64 cols, qint64 rows) override
    {
        if (auto *source = m_server.source())
            source->remoteResize(path, cols, rows);
    }
    void remoteRestoreSize(const QString &path) override
    {
        if (auto *source = m_server.source())
            source->remoteRestoreSize(path);
    }
    void shelf(ShelfReply reply) override
    {
        if (auto *files = m_server.fileSource())
            files->shelf(std::move(reply));
        else
            reply({});
    }
    void list(const QString &folder, ListReply reply) override
    {
        if (auto *files = m_server.fileSource())
            files->list(folder, std::move(reply));
        else
            reply(std::nullopt);
    }
    void reveal(const QString &path) override
    {
        if (auto *files = m_server.fileSource())
            files->reveal(path);
    }
    void preview(const QString &path, PreviewReply reply) override
    {
        if (auto *files = m_server.fileSource())
            files->preview(path, std::move(reply));
        else
            reply(Protocol::RemoteInbound::PreviewFailed{path, QStringLiteral("開けません")});
    }

private:
    RemoteServer &m_server;
};

RemoteAccessServer::RemoteAccessServer(RemoteServerSetup setup, QObject *parent)
    : RemoteServer(parent), m_setup(std::move(setup)),
      m_file([folder = m_setup.folder](
                 const QByteArray &json) { return RemoteIdentity::saveJson(folder, json); },
             this, m_setup.folder + QLatin1Char('/') + RemoteIdentity::fileName),
      m_sources(std::make_unique<Sources>(m_setup.front ? *m_setup.front : *this))
{
    Q_ASSERT(m_setup.hostName);
    if (!m_setup.relayEndpoint)
        m_setup.relayEndpoint = Protocol::RemoteRelay::defaultRelay;
    if (m_setup.stored)
        takeStored(*std::exchange(m_setup.stored, std::nullopt));
    else
        readStoredFile();
}

void RemoteAccessServer::readStoredFile()
{
    askOfFolderDisk<StoredRemoteIdentity>(
        "read", [read = m_setup.readStored, folder = m_setup.folder] { return read(folder); },
        [this](const StoredRemoteIdentity &stored) {
            takeStored(stored);
            Q_EMIT changed();
            // The windows asked for no start while the switch was unknown.
            if (m_identity.enabled)
                start();
        });
}

template <typename Answer>
void RemoteAccessServer::askOfFolderDisk(const char *what, std::function<Answer()> work,
                                         std::function<void(const Answer &)> done)
{
    const Core::WorkShare share = Core::WorkShare::disk(m_setup.folder);
    // Refused by a disk with too much waiting: asked again once that disk answers, since
    // remote access can neither serve nor write its file without the answer.
    const auto askAgain = [this, share, what, work, done] {
        m_setup.work->whenRoom(
            share, this, [this, what, work, done] { askOfFolderDisk<Answer>(what, work, done); });
    };
    const bool asked = m_setup.work->ask<Answer>(
        share, this, work, [done](Answer answer) { done(answer); }, askAgain);
    if (!asked) {
        qCWarning(lcRemote) << "the disk of the remote identity has too much waiting; the" << what
                            << "is asked again once that disk answers";
        askAgain();
    }
}

void RemoteAccessServer::takeStored(const StoredRemoteIdentity &read)
{
    const Core::Result<std::optional<RemoteIdentity>> &stored = read.identity;
    if (stored && *stored) {
        m_read = true;
        m_identity = **stored;
        // A file left readable by others (by an older version, or by hand) is written
        // again owner-only.
        if (read.readableByOthers)
            save();
        return;
    }
    if (!stored) {
        keepUnreadFileAside(stored.error());
        return;
    }
    m_read = true;
    m_identity = RemoteIdentity::generate();
    save();
}

void RemoteAccessServer::keepUnreadFileAside(const Core::Error &why)
{
    // Until the file is out of the way the server counts as not read: nothing starts,
    // switches or writes over it.
    askOfFolderDisk<Core::Result<QString>>(
        "move aside of an unread file",
        [keepAside = m_setup.keepAside, folder = m_setup.folder] {
            return keepAside(folder, QDateTime::currentDateTimeUtc());
        },
        [this, why](const Core::Result<QString> &aside) {
            m_read = true;
            m_identity = RemoteIdentity::generate();
            if (aside) {
                qCWarning(lcRemote) << "the remote identity could not be read:" << why.message
                                    << "- kept aside as" << *aside;
                save();
                Q_EMIT changed();
                return;
            }
            // Writing a new identity over a file that may hold the pairing would lose it
            // for good: nothing is written this run, and without a stored switch nothing
            // serves.
            qCWarning(lcRemote) << "the remote identity could not be read:" << why.message
                                << "- nor kept aside:" << aside.error().message
                                << "- remote access stays stopped and the file untouched";
            m_storedFileInTheWay = true;
            hold();
            Q_EMIT changed();
        });
}

RemoteAccessServer::~RemoteAccessServer()
{
    ++m_generation;
    tearDown();
}

void RemoteAccessServer::start()
{
    if (m_running || m_starting || m_held || !m_read)
        return;
    m_starting = true;
    m_startName.reset();
    const quint64 generation = ++m_generation;
    m_setup.hostName->lookUp(
        this, [this, generation](const QString &name) { finishStart(generation, name); });
}

void RemoteAccessServer::forwardOutput(const QString &path, const QByteArray &bytes)
{
    if (m_running && m_hub)
        m_hub->output(path, bytes);
}

void RemoteAccessServer::forwardClosed(const QString &path)
{
    if (m_hub)
        m_hub->sessionClosed(path);
}

void RemoteAccessServer::forwardSessions()
{
    if (m_hub)
        m_hub->broadcastSessions();
}

void RemoteAccessServer::finishStart(quint64 generation, const QString &name)
{
    // A stop, switch-off or renewal came first: this start makes nothing.
    if (generation != m_generation || !m_starting)
        return;
    m_startName = name;
    if (m_seen)
        serve();
    else
        openSeenFile();
}

void RemoteAccessServer::openSeenFile()
{
    // One open at a time; once asked it is seen through and kept for the starts to come,
    // whether or not the start that asked still wants it.
    if (m_openingSeen)
        return;
    m_openingSeen = true;
    using Memory = std::shared_ptr<Protocol::RemoteReplayMemory>;
    askOfFolderDisk<Memory>(
        "open of the replay memory",
        [folder = m_setup.folder] {
            (void)Platform::ensurePrivateFolder(folder);
            auto seen = replayMemoryInFile(folder + QLatin1Char('/') + seenFileName);
            // Written on this disk's threads, never on the main thread: see recordSeen().
            seen->writeWhenAsked();
            return seen;
        },
        [this](const Memory &seen) {
            m_openingSeen = false;
            m_seen = seen;
            // Only the start under way goes on: a stop or switch-off meanwhile has the say.
            if (m_starting && m_startName)
                serve();
        });
}

void RemoteAccessServer::recordSeen(std::function<void()> kept)
{
    // Without its file the memory has nothing to write, and refuses replays until quit.
    if (!m_seen->isPersistent()) {
        kept();
        return;
    }
    askOfFolderDisk<bool>(
        "record of an opened message", [seen = m_seen] { return seen->writeWaiting(); },
        [kept = std::move(kept)](const bool &) { kept(); });
}

void RemoteAccessServer::serve()
{
    m_starting = false;
    const QString name = *std::exchange(m_startName, std::nullopt);
    m_hub = std::make_unique<RemoteHub>(name, Protocol::RemoteSealer(m_identity.token, m_seen),
                                        m_sources.get(), m_sources.get());
    m_hub->setRecorder([this](std::function<void()> kept) { recordSeen(std::move(kept)); });
    m_hub->setLocalAddress([this] {
        if (m_pairing && m_pairing->hasLocalAddress())
            return std::pair(m_pairing->host, m_pairing->port);
        return std::pair(QString(), quint16(0));
    });
    connect(m_hub.get(), &RemoteHub::clientCountChanged, this, [this](qsizetype count) {
        m_clientCount = count;
        Q_EMIT changed();
    });
    const quint16 port = listen();
    const QString relay = m_setup.relayEndpoint();
    m_relay =
        std::make_unique<RemoteRelayLink>(m_hub.get(), relay, m_identity.room, m_identity.hostKey);
    connect(m_relay.get(), &RemoteRelayLink::statusChanged, this, [this](RelayStatus status) {
        m_relayStatus = status;
        Q_EMIT changed();
    });
    m_relay->connectToRelay();

    Protocol::RemotePairing pairing;
    pairing.port = port;
    if (port != 0)
        pairing.host = localIPv4Address(m_setup.interfaces()).value_or(QString());
    pairing.token = m_identity.token;
    pairing.room = m_identity.room;
    pairing.relay = relay;
    pairing.name = name;
    m_pairing = pairing;
    m_running = true;
    publish();
}

// The stored port, else any port; a new port is remembered. Without a port the server
// runs on the relay alone.
quint16 RemoteAccessServer::listen()
{
    m_lan = std::make_unique<RemoteLANServer>(m_hub.get());
    const auto stored = m_identity.lanPort;
    quint16 port = m_lan->start(stored.value_or(0), m_setup.listenAddress);
    if (port == 0 && stored)
        port = m_lan->start(0, m_setup.listenAddress);
    if (port == 0) {
        m_lan.reset();
        return 0;
    }
    if (port != stored) {
        m_identity.lanPort = port;
        save();
    }
    return port;
}

void RemoteAccessServer::stop()
{
    ++m_generation;
    const bool wasActive = m_running || m_starting;
    m_starting = false;
    tearDown();
    if (wasActive)
        publish();
}

void RemoteAccessServer::tearDown()
{
    // The transports go before the hub they feed.
    m_relay.reset();
    m_lan.reset();
    m_hub.reset();
    m_running = false;
    m_clientCount = 0;
    m_relayStatus = RelayStatus::Offline;
    m_pairing.reset();
}

void RemoteAccessServer::setEnabled(bool on)
{
    if (!m_read)
        return;
    const bool changedSwitch = m_identity.enabled != on;
    m_identity.enabled = on;
    if (on) {
        save();
        if (changedSwitch)
            Q_EMIT changed();
        start();
        return;
    }
    stop();
    saveOrHold();
    Q_EMIT changed();
}

void RemoteAccessServer::regeneratePairing()
{
    if (!m_read)
        return;
    const bool wasActive = m_running || m_starting;
    stop();
    m_identity = m_identity.renewed();
    // The new secrets serve only once they are on disk: a restart would otherwise bring
    // back the old ones, which a lost device still knows. A stop or start meanwhile has
    // the say.
    const quint64 generation = m_generation;
    saveOrHold([this, wasActive, generation] {
        if (wasActive && generation == m_generation)
            start();
    });
    Q_EMIT changed();
}

bool RemoteAccessServer::flush()
{
    return bool(m_file.waitUntilSaved());
}

void RemoteAccessServer::save(std::function<void()> saved)
{
    if (m_storedFileInTheWay || !m_read)
        return;
    m_file.save(m_identity.toJson(), [saved = std::move(saved)](const Core::Result<void> &written) {
        if (!written)
            qCWarning(lcRemote) << "cannot save the remote identity:" << written.error().message;
        else if (saved)
            saved();
    });
}

void RemoteAccessServer::saveOrHold(std::function<void()> saved)
{
    if (m_storedFileInTheWay || !m_read)
        return;
    m_file.save(
        m_identity.toJson(), [this, saved = std::move(saved)](const Core::Result<void> &written) {
            if (written) {
                if (!m_held && saved)
                    saved();
                return;
            }
            qCWarning(lcRemote) << "cannot save the remote identity:" << written.error().message;
            hold();
            Q_EMIT changed();
        });
}

void RemoteAccessServer::hold()
{
    m_held = true;
    // Whatever started since, with what the file does not hold, stops too.
    stop();
    m_statusText = Core::localizedText(
        QStringLiteral(
            "設定を保存できなかったため、次に起動するまでリモートアクセスを止めています。"),
        QStringLiteral("Remote access is stopped until the next launch: its settings could "
                       "not be saved."));
}

void RemoteAccessServer::publish()
{
    Q_EMIT runningChanged(m_running);
    Q_EMIT changed();
}

} // namespace Remote::Server
