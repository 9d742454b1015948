#pragma once

#include "remote_server/relay_backoff.h"
#include "remote_server/remote_hub.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QWebSocket;

namespace Remote::Server {

// Connects this computer as host to its room on a velmora-relay, so that a paired
// companion can reach the hub from anywhere. Relay clients are attached to the hub as
// relay clients while the connection that announced them lasts; every text the hub sends
// one of them goes out in a host frame. After any loss the link tries again with a
// growing delay (RelayBackoff). TLS certificates are verified as the system does; an
// error is never ignored. Made by the remote server for one run; main thread only.
class RemoteRelayLink : public QObject
{
    Q_OBJECT

public:
    using Now = std::function<RelayBackoff::Clock::time_point()>;

    RemoteRelayLink(RemoteHub *hub, QString relay, QString room, QString hostKey,
                    QObject *parent = nullptr, Now now = &RelayBackoff::Clock::now);
    ~RemoteRelayLink() override;

    // Opens a connection to the room's host address; nothing after stop() or when the
    // address cannot be formed (and then no retry is planned).
    void connectToRelay();
    // Ends the link for good: no retry, every relay client detached.
    void stop();

    bool isOnline() const { return m_online; }
    bool isStopped() const { return m_stopped; }
    // When the next attempt is planned, if one is.
    std::optional<RelayBackoff::Clock::time_point> retryDue() const { return m_backoff.due(); }

Q_SIGNALS:
    void onlineChanged(bool online);

private:
    void opened();
    void lost();
    void handle(const QString &text);
    void send(const QString &text, qint64 client);
    void detachClients();
    void dropSocket();
    void setOnline(bool online);
    void retryIfDue();

    QPointer<RemoteHub> m_hub;
    const QString m_relay;
    const QString m_room;
    const QString m_hostKey;
    const Now m_now;
    std::unique_ptr<QWebSocket> m_socket;
    RelayBackoff m_backoff;
    QTimer m_retry;
    bool m_online = false;
    bool m_stopped = false;
};

} // namespace Remote::Server
