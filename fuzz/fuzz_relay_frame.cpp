// Relay frames as the host and the companion read them, and as the relay server reads
// them from hosts, clients and connection addresses, and the WebSocket handshakes and
// frame headers the relay reads from its peers.

#include "remote_protocol/remote_relay.h"

#include "relay_frames.h"
#include "relay_request.h"
#include "relay_rooms.h"
#include "websocket_codec.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace Remote;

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
