// Relay frames as the host and the companion read them, and as the relay server reads
// them from hosts, clients and connection addresses.

#include "remote_protocol/remote_relay.h"

#include "relay_request.h"
#include "relay_rooms.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace Remote;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)Protocol::RemoteRelay::HostEvent::fromText(text);
    (void)Protocol::RemoteRelay::clientEvent(text);
    (void)Relay::RelayRequest::fromUrl(QUrl(text));

    qsizetype sent = 0;
    Relay::RelayRooms rooms(
        {4, 4}, [&](Relay::PeerId, const QString &) { ++sent; },
        [](Relay::PeerId, const QString &) {});
    (void)rooms.addHost(1, QStringLiteral("room"), QStringLiteral("key"));
    (void)rooms.addClient(2, QStringLiteral("room"));
    rooms.receive(1, text);
    rooms.receive(2, text);
    rooms.remove(1);
    rooms.receive(2, text);
    return 0;
}
