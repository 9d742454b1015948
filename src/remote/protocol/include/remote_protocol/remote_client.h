#pragma once

#include "remote_protocol/remote_messages.h"
#include "remote_protocol/remote_pairing.h"
#include "remote_protocol/remote_records.h"
#include "remote_protocol/remote_sealer.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QWebSocket;

namespace Remote::Protocol {

// A preview as the companion keeps it: text (and whether it was cut), image bytes, or
// why there is none.
struct RemotePreviewText
{
    QString text;
    bool truncated = false;
    bool operator==(const RemotePreviewText &) const = default;
};
struct RemotePreviewImage
{
    QByteArray data;
    bool operator==(const RemotePreviewImage &) const = default;
};
struct RemotePreviewFailed
{
    QString reason;
    bool operator==(const RemotePreviewFailed &) const = default;
};
struct RemotePreview
{
    using Text = RemotePreviewText;
    using Image = RemotePreviewImage;
    using Failed = RemotePreviewFailed;
    std::variant<Text, Image, Failed> value;
    bool operator==(const RemotePreview &) const = default;
};

// The companion's end of the remote protocol: one paired computer, reached directly on
// the local network or through the relay room, every message sealed. It publishes what
// it learned (status, the computer's name, sessions, places, listings, previews) and
// turns each call of the views into one sealed message. A direct connection that stays
// silent for a while, or fails, moves to the relay when the pairing names one; a lost
// connection is retried every little while until disconnect(). The desktop application
// never makes one; the end-to-end tests drive the server with it. Main thread only.
class RemoteClient : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Connecting,
        WaitingForMac,
        Connected,
        Failed
    };
    struct Status
    {
        State state = State::Idle;
        bool direct = false; // Connected: over the local network, not the relay
        QString reason;      // Failed: why
        bool operator==(const Status &) const = default;
    };

    struct Timing
    {
        // A direct socket that has not been answered by then moves to the relay.
        std::chrono::milliseconds answerWait = std::chrono::seconds(3);
        // A failed socket is opened again after this long.
        std::chrono::milliseconds reconnectDelay = std::chrono::seconds(2);
        // A socket whose opening handshake has not finished by then has failed.
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(15);
    };

    // Folders whose listing, or whose reason for having none, is kept; the oldest goes
    // first.
    static constexpr qsizetype keptListings = 32;

    using Bytes = std::function<void(const QByteArray &)>;

    explicit RemoteClient(QObject *parent = nullptr) : RemoteClient(Timing{}, parent) {}
    RemoteClient(Timing timing, QObject *parent);
    ~RemoteClient() override;

    void connectTo(const RemotePairing &pairing);
    void disconnectFromMac();

    // Listens to a session's snapshots and output, watches it and subscribes to it.
    QUuid watch(qint64 session, Bytes snapshot, Bytes output);
    void unwatch(const QUuid &listener);
    bool isWatched(qint64 session) const;

    void subscribe(qint64 session);
    // A long paste goes as several input messages (see RemoteLimits::maxInputPieceBytes).
    void sendInput(qint64 session, const QByteArray &data);
    void resize(qint64 session, qint64 cols, qint64 rows);
    void restoreSize(qint64 session);
    void requestShelf();
    void requestListing(const QString &path);
    void requestReveal(const QString &path);
    void requestPreview(const QString &path);

    // Seals and sends one message; the sealed text, empty when nothing was sent.
    QString send(const RemoteOutbound &message);
    // Sends a text as it is (a recorded sealed message, say).
    void sendText(const QString &text);

    Status status() const { return m_status; }
    QString macName() const { return m_macName; }
    QList<RemoteSessionMeta> sessions() const { return m_sessions; }
    QList<RemoteShelfSection> shelf() const { return m_shelf; }
    QHash<QString, QList<RemoteEntry>> listings() const { return m_listings; }
    QHash<QString, QString> listingErrors() const { return m_listingErrors; }
    QHash<QString, RemotePreview> previews() const { return m_previews; }
    std::optional<RemotePairing> pairing() const { return m_pairing; }
    std::optional<qint64> watching() const { return m_watching; }

Q_SIGNALS:
    // Any published value changed.
    void changed();
    // The computer reported that a session ended.
    void exited(qint64 session);
    // The computer reported a new local-network address.
    void pairingChanged(const Remote::Protocol::RemotePairing &pairing);

private:
    struct Listener
    {
        qint64 session = 0;
        Bytes snapshot;
        Bytes output;
    };

    void openSocket();
    void dropSocket();
    void fallBackToRelay();
    void socketFailed(QWebSocket *socket);
    void checkAnswered(QWebSocket *socket);
    void checkOpened(QWebSocket *socket);
    void handle(const QString &text);
    void apply(const RemoteInbound &message);
    void applyAddress(const RemoteInbound::Hello &hello);
    void remember(const QString &path);
    void setStatus(Status status);

    const Timing m_timing;
    Status m_status;
    QList<RemoteSessionMeta> m_sessions;
    QString m_macName;
    QList<RemoteShelfSection> m_shelf;
    QHash<QString, QList<RemoteEntry>> m_listings;
    QHash<QString, QString> m_listingErrors;
    QHash<QString, RemotePreview> m_previews;
    // The folders of m_listings and m_listingErrors together, each once, oldest first.
    QStringList m_listingOrder;
    QHash<QUuid, Listener> m_listeners;
    std::optional<qint64> m_watching;
    std::optional<RemotePairing> m_pairing;
    std::optional<RemoteSealer> m_sealer;
    std::unique_ptr<QWebSocket> m_socket;
    bool m_usingRelay = false;
    bool m_stopped = true;
    QTimer m_reconnect;
};

} // namespace Remote::Protocol
