#include "relay_frames.h"

#include "remote_protocol/remote_relay.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Remote::Relay {

namespace Relay = Remote::Protocol::RemoteRelay;

namespace {

constexpr QByteArrayView clientKey("{\"c\":");
constexpr QByteArrayView textKey(",\"d\":\"");
constexpr QByteArrayView frameEnd("\"}");

constexpr quint64 everyByte(quint8 value)
{
    return 0x0101010101010101ull * value;
}

// Whether any byte of the word is below the limit (at most 128); exact for the word as a
// whole.
constexpr bool hasByteBelow(quint64 word, quint8 limit)
{
    return ((word - everyByte(limit)) & ~word & everyByte(0x80)) != 0;
}

constexpr bool hasByte(quint64 word, quint8 value)
{
    return hasByteBelow(word ^ everyByte(value), 1);
}

bool isSpecial(uchar c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

// Whether the bytes can stand in a JSON string as they are: no quote, backslash or
// control character. Messages run to megabytes, so this looks at sixteen bytes at a time
// where the processor allows, eight otherwise.
bool isPlainJsonText(QByteArrayView text)
{
    const char *bytes = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i controlMax = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    __m128i found = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(chunk, controlMax), controlMax);
        found = _mm_or_si128(found, _mm_or_si128(control, _mm_cmpeq_epi8(chunk, quote)));
        found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, backslash));
    }
    if (_mm_movemask_epi8(found) != 0)
        return false;
#endif
    for (; i + 8 <= size; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, bytes + i, 8);
        if (hasByteBelow(word, 0x20) || hasByte(word, '"') || hasByte(word, '\\'))
            return false;
    }
    for (; i < size; ++i) {
        if (isSpecial(uchar(bytes[i])))
            return false;
    }
    return true;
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
