#include "relay_frames.h"

#include "remote_protocol/remote_relay.h"

namespace Remote::Relay {

namespace Relay = Remote::Protocol::RemoteRelay;

namespace {

constexpr QByteArrayView clientKey("{\"c\":");
constexpr QByteArrayView textKey(",\"d\":\"");
constexpr QByteArrayView frameEnd("\"}");

// Whether the bytes can stand in a JSON string as they are: no quote, backslash or
// control character. Written without branches so that the compiler can vectorise it.
bool isPlainJsonText(QByteArrayView text)
{
    const auto *bytes = reinterpret_cast<const uchar *>(text.data());
    unsigned special = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar c = bytes[i];
        special |= unsigned(c < 0x20) | unsigned(c == '"') | unsigned(c == '\\');
    }
    return special == 0;
}

} // namespace

QByteArray hostFrameBytes(qint64 client, QByteArrayView text)
{
    if (!isPlainJsonText(text))
        return Relay::hostFrame(client, QString::fromUtf8(text)).toUtf8();
    const QByteArray number = QByteArray::number(client);
    QByteArray frame;
    frame.reserve(clientKey.size() + number.size() + textKey.size() + text.size() +
                  frameEnd.size());
    frame.append(clientKey).append(number).append(textKey).append(text).append(frameEnd);
    return frame;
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
            if (start <= end && isPlainJsonText(frame.sliced(start, end - start)))
                return HostPayload{
                    rest.first(digits).toLongLong(), {}, frame.sliced(start, end - start)};
        }
    }
    const auto event = Relay::HostEvent::fromText(QString::fromUtf8(frame));
    if (!event || event->kind != Relay::HostEvent::Kind::Payload)
        return std::nullopt;
    HostPayload payload{event->client, event->sealed.toUtf8(), {}};
    payload.text = payload.ownedText;
    return payload;
}

} // namespace Remote::Relay
