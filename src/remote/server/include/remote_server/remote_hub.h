#pragma once

#include "core/remote_terminal_source.h"
#include "remote_protocol/remote_file_source.h"
#include "remote_protocol/remote_messages.h"
#include "remote_protocol/remote_sealer.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace Remote::Server {

// Which transport carries a client. Each transport numbers its clients on its own, so a
// client is known by its transport and number together.
enum class RemoteTransport
{
    LocalNetwork,
    Relay
};

struct RemoteClientKey
{
    RemoteTransport transport = RemoteTransport::LocalNetwork;
    qint64 number = 0;

    auto operator<=>(const RemoteClientKey &) const = default;
};

// The protocol logic of remote access: the table of attached companions of both
// transports, a small stable number for every terminal session, and the answers to the
// sealed requests companions send. It knows neither sockets nor terminals nor files:
// transports attach clients with a send function and hand over what they receive; the
// terminal and file sources answer for this computer. Made by the remote server when it
// starts and dropped when it stops; everything runs on the main thread.
class RemoteHub : public QObject
{
    Q_OBJECT

public:
    // Hands a transport one sealed text as its ASCII bytes. A message for several clients
    // is sealed once and every client is given the same bytes, which a transport sends as
    // they are.
    using Send = std::function<void(const QByteArray &sealed)>;
    using LocalAddress = std::function<std::pair<QString, quint16>()>;

    // Terminal sizes a companion may ask for. Below the lower bounds a shell is unusable;
    // the upper bounds keep a hostile request from making the terminal allocate a screen
    // of any size.
    static constexpr qint64 minColumns = 20;
    static constexpr qint64 minRows = 5;
    static constexpr qint64 maxColumns = 1000;
    static constexpr qint64 maxRows = 500;

    static constexpr qint64 protocolVersion = 1;

    // The sources are not owned; their owner keeps them alive while the hub lives, or
    // passes none.
    RemoteHub(QString macName, Protocol::RemoteSealer sealer, Core::RemoteTerminalSource *terminals,
              Protocol::RemoteFileSource *files, QObject *parent = nullptr);

    // The computer's address on the local network for the greeting; none by default.
    void setLocalAddress(LocalAddress localAddress) { m_localAddress = std::move(localAddress); }

    // Keeps the record that a message was opened (its nonce, so that it cannot be played
    // back after a restart), and calls `kept` on the hub's thread once every message
    // opened before the call is recorded, or could not be. May be called again before an
    // earlier call's `kept` came.
    using Record = std::function<void(std::function<void()> kept)>;
    // Messages then act only once their record is kept, in the order they came; without a
    // recorder they act at once. At most `maxUnrecorded` wait: past it, a message is
    // dropped (the record's disk is not answering).
    void setRecorder(Record record) { m_record = std::move(record); }
    static constexpr qsizetype maxUnrecorded = 1024;

    // When an attached client counts as a device: at once (the relay admits only clients
    // of this computer's room), or once a text of its own has opened, which shows that
    // it holds the pairing (anyone on the local network can connect).
    enum class Counting
    {
        AtOnce,
        AfterFirstMessage
    };

    // A new client: it is greeted and sent the session list at once. A key that is
    // attached already is replaced and watches nothing.
    void attach(RemoteClientKey client, Send send, Counting counting = Counting::AtOnce);
    void detach(RemoteClientKey client);
    // Every client of one transport, for when its connection is lost.
    void detachAll(RemoteTransport transport);
    // One text received from a client; requests from a client that is not attached still
    // act, but nothing is answered.
    void receive(const QString &text, RemoteClientKey from);

    // Terminal output of one session, for the clients that watch it.
    void output(const QString &path, const QByteArray &data);
    // A session ended: clients are told, and its number is never given again.
    void sessionClosed(const QString &path);
    // The session list changed: every client gets the new one.
    void broadcastSessions();

    QList<Protocol::RemoteSessionMeta> sessionList();
    void broadcast(const Protocol::RemoteInbound &message);
    qint64 sessionID(const QString &path);

    // Attached clients that count as devices.
    qsizetype clientCount() const { return m_counted; }
    bool hasClient(RemoteClientKey client) const { return m_clients.contains(client); }
    bool isCounted(RemoteClientKey client) const;
    std::optional<qint64> watching(RemoteClientKey client) const;

Q_SIGNALS:
    void clientCountChanged(qsizetype count);

private:
    struct Client
    {
        Send send;
        std::optional<qint64> watching;
        bool counted = false;
    };

    void send(const Protocol::RemoteInbound &message, RemoteClientKey to);
    void count(RemoteClientKey client);
    void forget(std::map<RemoteClientKey, Client>::iterator client);
    void act(const Protocol::RemoteOutbound &message, RemoteClientKey from);
    // The messages up to `serial` are recorded: they act, in order.
    void recorded(quint64 serial);
    void subscribe(qint64 id, RemoteClientKey from);
    void resize(const Protocol::RemoteOutbound::Resize &request, RemoteClientKey from);
    void afterResize(qint64 id, RemoteClientKey from);
    void shelf(RemoteClientKey from);
    void list(const QString &path, RemoteClientKey from);
    void preview(const QString &path, RemoteClientKey from);
    std::optional<QString> pathOf(qint64 id) const;
    QByteArray snapshotOf(const QString &path) const;

    const QString m_macName;
    const Protocol::RemoteSealer m_sealer;
    Core::RemoteTerminalSource *const m_terminals;
    Protocol::RemoteFileSource *const m_files;
    LocalAddress m_localAddress;
    std::map<RemoteClientKey, Client> m_clients;
    qsizetype m_counted = 0;
    QHash<QString, qint64> m_ids;
    QHash<qint64, QString> m_paths;
    qint64 m_nextID = 1;

    struct Unrecorded
    {
        Protocol::RemoteOutbound message;
        RemoteClientKey from;
        quint64 serial = 0;
    };
    Record m_record;
    std::deque<Unrecorded> m_unrecorded;
    quint64 m_lastSerial = 0;
};

} // namespace Remote::Server
