#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

namespace Remote::Protocol::RemoteRelay {

// The relay server that the desktop and the companion meet in when they cannot reach
// each other on the local network. The desktop hosts a room, proving itself with a host
// key; companions join it. Everything that passes through is already sealed.

// No public relay is run for this program, so the built-in endpoint is empty: relay use
// needs VELMORA_RELAY_URL (or the older TESSALINE_RELAY_URL) pointing at a velmora-relay
// that the user runs.
inline constexpr QLatin1String builtInRelay("");

// The relay base address: VELMORA_RELAY_URL, else TESSALINE_RELAY_URL (each with spaces
// and tabs trimmed, ignored when that leaves nothing), else the built-in endpoint. Read
// anew on every call.
QString defaultRelay();

// base + "/v1/room/" + room + "/join"; nothing when that is not an absolute address.
std::optional<QUrl> joinURL(const QString &relay, const QString &room);

// base + "/v1/room/" + room + "/host?key=" + key; nothing when that is not an absolute
// address.
std::optional<QUrl> hostURL(const QString &relay, const QString &room, const QString &key);

// {"c": client, "d": text}: a text for one client (host to relay), or from one client
// (relay to host).
QString hostFrame(qint64 client, const QString &text);

// The same on UTF-8 bytes. A sealed text (base64) stands in the frame as it is, so the
// frame is then put together without a JSON document.
QByteArray hostFrameUtf8(qint64 client, QByteArrayView text);

// Whether the bytes can stand in a JSON string as they are: no quote, backslash or
// control character.
bool isPlainJsonText(QByteArrayView text);

// {"c": client, "ev": "open"} or "close": the relay's news of a client.
QString clientPresenceFrame(qint64 client, bool joined);

// {"ev": "host", "on": online}: the relay's news of the host, sent to clients.
QString hostPresenceFrame(bool online);

// What the relay tells the host.
struct HostEvent
{
    enum class Kind
    {
        Payload,
        Open,
        Close
    };

    Kind kind = Kind::Payload;
    qint64 client = 0;
    QString sealed; // only for Payload

    static HostEvent payload(qint64 client, const QString &sealed)
    {
        return {Kind::Payload, client, sealed};
    }
    static HostEvent open(qint64 client) { return {Kind::Open, client, {}}; }
    static HostEvent close(qint64 client) { return {Kind::Close, client, {}}; }

    // Reads a relay-to-host frame; nothing for anything else. A frame with both "d" and
    // "ev" is a payload.
    static std::optional<HostEvent> fromText(const QString &text);
    // The same on UTF-8 bytes, refused past `maxBytes`: a reader that bounds its messages
    // itself (the relay, whose host messages may be longer) gives its own bound.
    static std::optional<HostEvent> fromUtf8(QByteArrayView utf8, qsizetype maxBytes);

    bool operator==(const HostEvent &) const = default;
};

// Reads a relay-to-client text: whether the host is connected, or nothing when the text
// is not a host event (a sealed message, for one).
std::optional<bool> clientEvent(const QString &text);

} // namespace Remote::Protocol::RemoteRelay
