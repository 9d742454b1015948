#include "relay_frames.h"

#include "remote_protocol/remote_relay.h"

namespace Remote::Relay {

namespace Relay = Remote::Protocol::RemoteRelay;

namespace {

constexpr QByteArrayView clientKey("{\"c\":");
constexpr QByteArrayView textKey(",\"d\":\"");
constexpr QByteArrayView frameEnd("\"}");

} // namespace

QByteArray TextPieces::joined() const
{
    QByteArray whole;
    whole.reserve(size());
    whole.append(head).append(body).append(tail);
    return whole;
}

TextPieces hostFramePieces(qint64 client, QByteArrayView text, QByteArray &storage)
{
    if (!Relay::isPlainJsonText(text)) {
        storage = Relay::hostFrame(client, QString::fromUtf8(text)).toUtf8();
        return storage;
    }
    storage.clear();
    storage.append(clientKey).append(QByteArray::number(client)).append(textKey);
    return {storage, text, frameEnd};
}

QByteArray hostFrameBytes(qint64 client, QByteArrayView text)
{
    return Relay::hostFrameUtf8(client, text);
}

std::optional<HostPayload> readHostPayload(QByteArrayView frame)
{
    if (frame.startsWith(clientKey) && frame.endsWith(frameEnd)) {
        const QByteArrayView rest = frame.sliced(clientKey.size());
        qsizetype digits = 0;
        while (digits < rest.size() && digits < 16 && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        const bool plainNumber = digits > 0 && (rest[0] != '0' || digits == 1);
        if (plainNumber && rest.sliced(digits).startsWith(textKey)) {
            const qsizetype start = clientKey.size() + digits + textKey.size();
            const qsizetype end = frame.size() - frameEnd.size();
            if (start <= end && Relay::isPlainJsonText(frame.sliced(start, end - start)))
                return HostPayload{
                    rest.first(digits).toLongLong(), {}, frame.sliced(start, end - start)};
        }
    }
    // The relay has bounded the message already, by the host's own limit, which is above
    // the desktop's largest frame.
    const auto event = Relay::HostEvent::fromUtf8(frame, frame.size());
    if (!event || event->kind != Relay::HostEvent::Kind::Payload)
        return std::nullopt;
    HostPayload payload{event->client, event->sealed.toUtf8(), {}};
    payload.text = payload.ownedText;
    return payload;
}

} // namespace Remote::Relay
