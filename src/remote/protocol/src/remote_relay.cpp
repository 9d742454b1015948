/*
 * Builds the relay addresses and the JSON frames sent through the relay, and reads the frames that
 * come back. defaultRelay picks the relay from the environment or the built-in one, and joinURL
 * and hostURL append room paths to it. A host sends client data as {"c":id,"d":text} frames. Text
 * that needs escaping goes through the JSON writer; other text is copied straight in after a
 * vectorized scan. Incoming frames are parsed under RemoteLimits::maxRelayFrameBytes: HostEvent
 * turns a host-side frame into a payload, open or close for one client, and clientEvent reads the
 * host's online state on the client side.
 */
#include "remote_protocol/remote_relay.h"

#include "remote_protocol/remote_limits.h"

#include "json_support.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Remote::Protocol::RemoteRelay {

using namespace Detail;

namespace {

// Only spaces and tabs: a line break in a variable is kept, and the address made from
// it then fails to parse.
QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    // A value made only of blanks ends with begin equal to end and yields an empty string, which
    // defaultRelay treats as unset.
    return text.sliced(begin, end - begin);
}

std::optional<QUrl> absoluteUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A relay given without a scheme, or one with no host, yields nullopt, as does anything
    // StrictMode rejects.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

constexpr quint64 everyByte(quint8 value)
{
    // Multiplying repeats the byte in all eight lanes: 0x20 becomes 0x2020202020202020.
    return 0x0101010101010101ull * value;
}

// Whether any byte of the word is below the limit (at most 128); exact for the word as a
// whole.
constexpr bool hasByteBelow(quint64 word, quint8 limit)
{
    // Example for limit 0x20: a lane holding 0x0A borrows to 0xEA, its high bit survives ~word,
    // and the result is true.
    return ((word - everyByte(limit)) & ~word & everyByte(0x80)) != 0;
}

constexpr bool hasByte(quint64 word, quint8 value)
{
    // XOR zeroes exactly the bytes equal to value, and a zero byte is the only one below 1.
    return hasByteBelow(word ^ everyByte(value), 1);
}

bool isSpecial(uchar c)
{
    // These are the same three classes the word-wise checks look for: control characters, the
    // quote and the backslash.
    return c < 0x20 || c == '"' || c == '\\';
}

} // namespace

QString defaultRelay()
{
    // The first variable with non-blank content wins, in the order listed; blank or unset ones
    // fall through to the built-in relay.
    for (const char *name : {"VELMORA_RELAY_URL", "TESSALINE_RELAY_URL"}) {
        const QString value = trimmedSpacesAndTabs(qEnvironmentVariable(name));
        if (!value.isEmpty())
            return value;
    }
    return builtInRelay;
}

std::optional<QUrl> joinURL(const QString &relay, const QString &room)
{
    // The pieces are joined as text before parsing, so the room is not escaped here and whatever
    // it holds becomes part of the address.
    return absoluteUrl(relay + QStringLiteral("/v1/room/") + room + QStringLiteral("/join"));
}

std::optional<QUrl> hostURL(const QString &relay, const QString &room, const QString &hostKey)
{
    // The key is placed in the query unescaped; the result is nullopt whenever absoluteUrl rejects
    // the joined text.
    return absoluteUrl(relay + QStringLiteral("/v1/room/") + room + QStringLiteral("/host?key=") +
                       hostKey);
}

QString hostFrame(qint64 client, const QString &text)
{
    return QString::fromUtf8(writeCompact(QJsonObject{{key("c"), client}, {key("d"), text}}));
}

// Messages run to megabytes, so this looks at sixteen bytes at a time where the processor
// allows, eight otherwise.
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
        // The unsigned max with 0x1F stays 0x1F only for bytes 0x00 to 0x1F, so only control
        // characters match; bytes from 0x80 up count as large, not negative.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(chunk, controlMax), controlMax);
        // found gathers matching lanes from every chunk and is tested once after the loop, so a
        // long message costs one movemask rather than one per chunk.
        found = _mm_or_si128(found, _mm_or_si128(control, _mm_cmpeq_epi8(chunk, quote)));
        found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, backslash));
    }
    if (_mm_movemask_epi8(found) != 0)
        return false;
#endif
    // The rest after SSE2, or the whole text without it, goes eight bytes at a time and then byte
    // by byte: 40 bytes take two vector steps, one word and no single bytes.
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

QByteArray hostFrameUtf8(qint64 client, QByteArrayView text)
{
    // A quote, backslash or control byte needs escaping, so such text takes the slower route
    // through the JSON writer.
    if (!isPlainJsonText(text))
        return hostFrame(client, QString::fromUtf8(text)).toUtf8();
    const QByteArrayView head("{\"c\":");
    const QByteArrayView middle(",\"d\":\"");
    const QByteArrayView tail("\"}");
    const QByteArray number = QByteArray::number(client);
    QByteArray frame;
    frame.reserve(head.size() + number.size() + middle.size() + text.size() + tail.size());
    // Plain text is copied between the quotes as it is: client 7 and text hi give
    // {"c":7,"d":"hi"}.
    frame.append(head).append(number).append(middle).append(text).append(tail);
    return frame;
}

QString clientPresenceFrame(qint64 client, bool joined)
{
    return QString::fromUtf8(writeCompact(
        QJsonObject{{key("c"), client}, {key("ev"), joined ? key("open") : key("close")}}));
}

QString hostPresenceFrame(bool online)
{
    return QString::fromUtf8(
        writeCompact(QJsonObject{{key("ev"), key("host")}, {key("on"), online}}));
}

std::optional<HostEvent> HostEvent::fromText(const QString &text)
{
    // A UTF-16 unit becomes at least one UTF-8 byte, so the cheap check comes first.
    if (text.size() > RemoteLimits::maxRelayFrameBytes)
        return std::nullopt;
    return fromUtf8(text.toUtf8(), RemoteLimits::maxRelayFrameBytes);
}

std::optional<HostEvent> HostEvent::fromUtf8(QByteArrayView utf8, qsizetype maxBytes)
{
    const auto object = parseObject(utf8, maxBytes);
    if (!object)
        return std::nullopt;
    // Every host event needs an integer client id; without one the frame is dropped, whatever else
    // it holds.
    const auto client = integerValue(object->value(key("c")));
    if (!client)
        return std::nullopt;
    // A string d wins over any ev, so a frame holding both is delivered as a payload.
    if (const auto data = stringValue(object->value(key("d"))))
        return payload(*client, *data);
    const auto event = stringValue(object->value(key("ev")));
    if (!event)
        return std::nullopt;
    if (*event == QLatin1String("open"))
        return open(*client);
    if (*event == QLatin1String("close"))
        return close(*client);
    return std::nullopt;
}

std::optional<bool> clientEvent(const QString &text)
{
    // Sealed texts are base64 and never start with "{"; skip the parser for them.
    if (!text.trimmed().startsWith(QLatin1Char('{')))
        return std::nullopt;
    const auto object = parseObject(text, RemoteLimits::maxRelayFrameBytes);
    if (!object || stringValue(object->value(key("ev"))) != QStringLiteral("host"))
        return std::nullopt;
    // A host event without a boolean on counts as the host being offline.
    return boolValue(object->value(key("on"))).value_or(false);
}

} // namespace Remote::Protocol::RemoteRelay
