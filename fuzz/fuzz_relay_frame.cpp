// Relay frames as the host and the companion read them, and as the relay server reads
// them from hosts, clients and connection addresses, and the WebSocket handshakes and
// frame headers and masked payloads the relay reads from its peers.

#include "remote_protocol/remote_relay.h"

#include "relay_frames.h"
#include "relay_request.h"
#include "relay_rooms.h"
#include "websocket_codec.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

using namespace Remote;

namespace {

// The one-pass unmasking and scan of a payload must agree with a plain reading of the
// unmasked bytes: the relay trusts it to skip its own checks of the text.
void checkUnmaskAndScan(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return;
    const std::array<quint8, 4> mask{quint8(bytes[0]), quint8(bytes[1]), quint8(bytes[2]),
                                     quint8(bytes[3])};
    QByteArray payload = bytes.sliced(4);
    QByteArray expected = payload;
    Relay::WebSocket::applyMask(expected.data(), expected.size(), mask);
    const Relay::WebSocket::TextScan scan =
        Relay::WebSocket::unmaskAndScan(payload.data(), payload.size(), mask);
    if (payload != expected)
        __builtin_trap();
    if (!scan.known)
        return;
    const auto isAscii = [](char byte) { return quint8(byte) < 0x80; };
    const auto needsEscape = [](char byte) { return quint8(byte) < 0x20 || byte == '\\'; };
    if (scan.ascii != std::all_of(expected.begin(), expected.end(), isAscii) ||
        scan.escapes != std::any_of(expected.begin(), expected.end(), needsEscape) ||
        scan.quotes != expected.count('"'))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    (void)Protocol::RemoteRelay::HostEvent::fromText(text);
    (void)Protocol::RemoteRelay::clientEvent(text);
    (void)Relay::RelayRequest::fromUrl(QUrl(text));
    (void)Relay::readHostPayload(bytes);

    Relay::WebSocket::FrameHeader header;
    (void)Relay::WebSocket::readFrameHeader(bytes, header);
    Relay::WebSocket::Handshake handshake;
    qsizetype used = 0;
    (void)Relay::WebSocket::readHandshake(bytes, handshake, used);
    checkUnmaskAndScan(bytes);

    qsizetype sent = 0;
    Relay::RelayRooms rooms(
        {4, 4}, [&](Relay::PeerId, const Relay::TextPieces &text) { sent += text.size(); },
        [](Relay::PeerId, const QString &) {});
    const auto now = Relay::RelayRooms::Clock::now();
    (void)rooms.addHost(1, QStringLiteral("room"), QStringLiteral("key"),
                        QStringLiteral("192.0.2.1"), now);
    (void)rooms.addClient(2, QStringLiteral("room"), now);
    rooms.receive(1, bytes);
    rooms.receive(2, bytes);
    rooms.remove(1, now);
    rooms.receive(2, bytes);
    return 0;
}
