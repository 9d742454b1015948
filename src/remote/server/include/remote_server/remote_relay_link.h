#pragma once

#include "remote_server/relay_backoff.h"
#include "remote_server/relay_heartbeat.h"
#include "remote_server/relay_status.h"
#include "remote_server/remote_hub.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QWebSocket;

namespace Remote::Server {

// How often the relay link pings a quiet relay, and how long it waits for an answer.
struct RelayLinkTiming
{
    // Quiet for this long, the relay is pinged.
    std::chrono::milliseconds pingInterval = std::chrono::seconds(15);
    // No answer this long after a ping or the start of a connection: it is lost.
    std::chrono::milliseconds answerTimeout = std::chrono::seconds(30);
};

// Connects this computer as host to its room on a velmora-relay, so that a paired
// companion can reach the hub from anywhere. Relay clients are attached to the hub as
// relay clients while the connection that announced them lasts; every text the hub sends
// one of them goes out in a host frame. After any loss the link tries again with a
// growing delay (RelayBackoff). TLS certificates are verified as the system does; an
// error is never ignored. Made by the remote server for one run; main thread only.
//
// A finished WebSocket handshake does not mean the relay took the host: it may turn it
// away right after (another key holds the room, or a limit is reached). So the link pings
// at once and counts as online, and starts its delays over, only when the relay answers;
// a relay that closes the connection first refused it, and the next attempt follows the
// delays. A connection that goes quiet is found out by pinging (RelayHeartbeat). The host
// key travels in the address, so a ws:// address is used only on this computer's own
// loopback; elsewhere the link stays off and says why.
class RemoteRelayLink : public QObject
{
    Q_OBJECT

public:
    using Now = std::function<RelayBackoff::Clock::time_point()>;

    using Timing = RelayLinkTiming;

    RemoteRelayLink(RemoteHub *hub, QString relay, QString room, QString hostKey,
                    QObject *parent = nullptr, Now now = &RelayBackoff::Clock::now,
                    Timing timing = {});
    ~RemoteRelayLink() override;

    // Opens a connection to the room's host address; nothing after stop() or when the
    // address cannot be formed or is not safe to use (and then no retry is planned).
    void connectToRelay();
    // Ends the link for good: no retry, every relay client detached.
    void stop();

    bool isOnline() const { return m_status == RelayStatus::Online; }
    RelayStatus status() const { return m_status; }
    bool isStopped() const { return m_stopped; }
    // When the next attempt is planned, if one is.
    std::optional<RelayBackoff::Clock::time_point> retryDue() const { return m_backoff.due(); }

    // Most bytes waiting to go to the relay. A relay that stops reading, or reads more
    // slowly than the sessions write, would otherwise have the output held here without
    // bound; past this the connection is given up and made again.
    static constexpr qint64 backlogBytes = 8 * 1024 * 1024;

    // Whether the host key may travel to this relay address: wss://, or ws:// to the
    // loopback address (a relay on this computer, as tests run one).
    static bool isSafeAddress(const QUrl &url);

Q_SIGNALS:
    void onlineChanged(bool online);
    void statusChanged(Remote::Server::RelayStatus status);

private:
    void opened();
    void heard();
    void lost();
    void handle(const QString &text);
    void send(const QByteArray &sealed, qint64 client);
    void detachClients();
    void dropSocket();
    void setStatus(RelayStatus status);
    void retryIfDue();
    void beat();
    void planBeat();

    QPointer<RemoteHub> m_hub;
    const QString m_relay;
    const QString m_room;
    const QString m_hostKey;
    const Now m_now;
    std::unique_ptr<QWebSocket> m_socket;
    RelayBackoff m_backoff;
    RelayHeartbeat m_heartbeat;
    QTimer m_retry;
    QTimer m_beat;
    RelayStatus m_status = RelayStatus::Offline;
    bool m_accepted = false;   // the relay answered on the current connection
    bool m_overflowed = false; // the current connection holds too much unsent
    bool m_stopped = false;
};

} // namespace Remote::Server
