#include "relay_frames.h"

#include "remote_protocol/remote_relay.h"

namespace Remote::Relay {

namespace Relay = Remote::Protocol::RemoteRelay;

namespace {

constexpr QByteArrayView clientKey("{\"c\":");
constexpr QByteArrayView textKey(",\"d\":\"");
constexpr QByteArrayView frameEnd("\"}");
// The quotes of a host frame's plain form around its key names and its text.
constexpr qsizetype hostFrameQuotes = 6;

// Whether the text stands in a JSON string as it is: what the scan found of it (whose
// quotes beyond `ownQuotes` are the text's), or else a look at the text itself.
bool isPlain(QByteArrayView text, const WebSocket::TextScan &scan, qsizetype ownQuotes)
{
    if (scan.known)
        return !scan.escapes && scan.quotes == ownQuotes;
    return Relay::isPlainJsonText(text);
}

} // namespace

QByteArray TextPieces::joined() const
{
    QByteArray whole;
    whole.reserve(size());
    whole.append(head).append(body).append(tail);
    return whole;
}

TextPieces hostFramePieces(qint64 client, QByteArrayView text, QByteArray &storage,
                           const WebSocket::TextScan &scan)
{
    if (!isPlain(text, scan, 0)) {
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

std::optional<HostPayload> readHostPayload(QByteArrayView frame, const WebSocket::TextScan &scan)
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
            if (start <= end && isPlain(frame.sliced(start, end - start), scan, hostFrameQuotes))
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
