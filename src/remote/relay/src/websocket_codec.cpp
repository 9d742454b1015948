/*
 * Implements the server half of the WebSocket wire as stateless functions over buffers owned by
 * the caller: reading and writing frame headers, XOR masking, one combined pass that unmasks and
 * scans text, close payloads, and the HTTP opening handshake with its answers. Nothing here keeps
 * state between calls. A reader calls readFrameHeader, waits until header.size plus length bytes
 * are present, then unmasks with unmaskAndScan, or with applyMask and a running offset when the
 * payload arrives in pieces. Each connection uses the handshake side once: readHandshake on its
 * first bytes, then acceptResponse with the key or refusalResponse with the status.
 */
#include "websocket_codec.h"

#include <QCryptographicHash>
#include <QList>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Remote::Relay::WebSocket {

namespace {

bool isKnownOpcode(quint8 code)
{
    // Any nibble may be cast to Opcode since the enum's underlying type is quint8; values such as
    // 0x3 or 0xB match no case and fall through to false.
    switch (Opcode(code)) {
    case Opcode::Continuation:
    case Opcode::Text:
    case Opcode::Binary:
    case Opcode::Close:
    case Opcode::Ping:
    case Opcode::Pong:
        return true;
    }
    return false;
}

quint64 readBigEndian(const uchar *bytes, int count)
{
    quint64 value = 0;
    // Folds the bytes most significant first, so 0x01 0x00 with count 2 gives 256.
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Whether a comma-separated header value holds the token, ignoring case.
bool hasToken(QByteArrayView value, QByteArrayView token)
{
    // Each part is compared whole after trimming, so "keep-alive, Upgrade" holds upgrade but
    // "upgrades" does not.
    for (const QByteArray &part : value.toByteArray().split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

HeaderStatus readFrameHeader(QByteArrayView bytes, FrameHeader &header)
{
    if (bytes.size() < 2)
        return HeaderStatus::Incomplete;
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const quint8 code = data[0] & 0x0F;
    // 0x70 covers the three reserved bits; no extension is negotiated, so any of them set makes
    // the header invalid.
    if ((data[0] & 0x70) != 0 || !isKnownOpcode(code))
        return HeaderStatus::Invalid;
    header.final = (data[0] & 0x80) != 0;
    header.opcode = Opcode(code);
    header.masked = (data[1] & 0x80) != 0;
    const quint8 shortLength = data[1] & 0x7F;
    int lengthBytes = 0;
    if (shortLength == 126)
        lengthBytes = 2;
    else if (shortLength == 127)
        lengthBytes = 8;
    // The header size follows from the first two bytes alone, so the caller knows how many bytes
    // to wait for; a length code of 127 with a mask gives 2 + 8 + 4 = 14, which is maxHeaderBytes.
    header.size = 2 + lengthBytes + (header.masked ? 4 : 0);
    // This check comes before waiting for the extended length, so a control frame with a length
    // code of 126 or 127 is refused at once.
    if (header.isControl() && (shortLength > 125 || !header.final))
        return HeaderStatus::Invalid;
    if (bytes.size() < header.size)
        return HeaderStatus::Incomplete;
    header.length = lengthBytes == 0 ? shortLength : readBigEndian(data + 2, lengthBytes);
    // Lengths must be written in their shortest form, and the top bit must be clear.
    if ((lengthBytes == 2 && header.length < 126) ||
        (lengthBytes == 8 && (header.length <= 0xFFFF || (header.length >> 63) != 0)))
        return HeaderStatus::Invalid;
    if (header.masked)
        std::memcpy(header.mask.data(), data + 2 + lengthBytes, 4);
    else
        header.mask = {};
    return HeaderStatus::Complete;
}

qsizetype writeFrameHeader(char *out, Opcode opcode, quint64 length, bool final)
{
    auto *bytes = reinterpret_cast<uchar *>(out);
    // 0x80 is the final bit. No mask bit is written, so the header is unmasked.
    bytes[0] = uchar((final ? 0x80 : 0) | quint8(opcode));
    if (length < 126) {
        bytes[1] = uchar(length);
        return 2;
    }
    if (length <= 0xFFFF) {
        // Example: length 300 writes 126, 0x01, 0x2C and returns 4. The caller must give room for
        // up to ten bytes.
        bytes[1] = 126;
        bytes[2] = uchar(length >> 8);
        bytes[3] = uchar(length);
        return 4;
    }
    bytes[1] = 127;
    for (int i = 0; i < 8; ++i)
        bytes[2 + i] = uchar(length >> (8 * (7 - i)));
    return 10;
}

void applyMask(char *data, qsizetype size, const std::array<quint8, 4> &mask, quint64 offset)
{
    // Rotate the mask so that it lines up with data[0], then work eight bytes at a time.
    std::array<quint8, 8> wide{};
    for (int i = 0; i < 8; ++i)
        wide[size_t(i)] = mask[size_t((offset + quint64(i)) % 4)];
    quint64 word = 0;
    std::memcpy(&word, wide.data(), 8);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 chunk = 0;
        // memcpy keeps the 8-byte loads free of alignment needs, and XOR works byte by byte, so
        // byte order does not matter.
        std::memcpy(&chunk, data + i, 8);
        chunk ^= word;
        std::memcpy(data + i, &chunk, 8);
    }
    for (; i < size; ++i)
        data[i] = char(quint8(data[i]) ^ wide[size_t(i % 8)]);
}

TextScan unmaskAndScan(char *data, qsizetype size, const std::array<quint8, 4> &mask)
{
    TextScan scan;
    // This pass reads every byte, so callers may rely on ascii, escapes and quotes without reading
    // the text again.
    scan.known = true;
    qsizetype i = 0;
#if defined(__SSE2__)
    std::array<quint8, 16> wide{};
    // Four copies of the mask are enough because this scan always starts at payload offset 0.
    for (size_t k = 0; k < wide.size(); ++k)
        wide[k] = mask[k % 4];
    const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i *>(wide.data()));
    const __m128i controlMax = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    __m128i seen = _mm_setzero_si128();
    __m128i special = _mm_setzero_si128();
    while (i + 16 <= size) {
        // Quotes are counted per byte lane, which holds at most 255 before it is added up.
        __m128i quotes = _mm_setzero_si128();
        // Each outer round takes at most 255 blocks so no lane counter wraps. A 5000-byte payload
        // has 312 whole blocks, done as 255 and then 57, and the last 8 bytes go to the scalar
        // loop.
        const qsizetype end = i + 16 * qMin<qsizetype>(255, (size - i) / 16);
        for (; i < end; i += 16) {
            auto *at = reinterpret_cast<__m128i *>(data + i);
            const __m128i chunk = _mm_xor_si128(_mm_loadu_si128(at), key);
            _mm_storeu_si128(at, chunk);
            seen = _mm_or_si128(seen, chunk);
            // An unsigned max with 0x1F equals 0x1F exactly when the byte is at most 0x1F, that is
            // a control character.
            const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(chunk, controlMax), controlMax);
            special =
                _mm_or_si128(special, _mm_or_si128(control, _mm_cmpeq_epi8(chunk, backslash)));
            // A match lane is 0xFF, or -1, so subtracting it adds one.
            quotes = _mm_sub_epi8(quotes, _mm_cmpeq_epi8(chunk, quote));
        }
        // A sum of absolute differences against zero adds the sixteen lane counts into two 64-bit
        // halves, which are then added together.
        const __m128i sums = _mm_sad_epu8(quotes, _mm_setzero_si128());
        scan.quotes += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
    // The high bit of every byte seen, and whether any special byte was met.
    scan.ascii = _mm_movemask_epi8(seen) == 0;
    scan.escapes = _mm_movemask_epi8(special) != 0;
#else
    scan.ascii = true;
#endif
    // The vector loop consumed a multiple of 16 bytes, so i % 4 still picks the right mask byte
    // here. Without SSE2 this loop does every byte, starting from ascii true and escapes false.
    for (; i < size; ++i) {
        const auto byte = quint8(quint8(data[i]) ^ mask[size_t(i % 4)]);
        data[i] = char(byte);
        scan.ascii = scan.ascii && byte < 0x80;
        scan.escapes = scan.escapes || byte < 0x20 || byte == '\\';
        scan.quotes += byte == '"' ? 1 : 0;
    }
    return scan;
}

TextScan TextScan::followedBy(const TextScan &next) const
{
    // A message in several frames is ASCII only if every frame is, has escapes if any frame has,
    // and adds up the quotes; it is known only if both parts are.
    return {known && next.known, ascii && next.ascii, escapes || next.escapes,
            quotes + next.quotes};
}

QByteArray closePayload(CloseCode code, QByteArrayView reason)
{
    QByteArray payload;
    payload.append(char(quint16(code) >> 8)).append(char(quint16(code) & 0xFF));
    // A control frame carries at most 125 bytes; the reason is cut at a character start.
    qsizetype size = qMin<qsizetype>(reason.size(), 123);
    // This backs off while the cut falls on a UTF-8 continuation byte. If a three-byte character
    // starts at byte 122, bytes 123 and 124 are continuations, so size drops from 123 to 122.
    while (size < reason.size() && size > 0 && (quint8(reason[size]) & 0xC0) == 0x80)
        --size;
    payload.append(reason.first(size));
    return payload;
}

HandshakeStatus readHandshake(QByteArrayView bytes, Handshake &handshake, qsizetype &used)
{
    // The head ends at the first blank line; any bytes after it stay with the caller through used.
    const qsizetype end = bytes.indexOf(QByteArrayView("\r\n\r\n"));
    if (end < 0)
        return bytes.size() > maxHandshakeBytes ? HandshakeStatus::TooLarge
                                                : HandshakeStatus::Incomplete;
    // A head that does end but is too long is refused like one that never ends: an end at 8190
    // gives 8194, which is more than 8192.
    if (end + 4 > maxHandshakeBytes)
        return HandshakeStatus::TooLarge;
    used = end + 4;
    // Splitting on '\n' leaves a '\r' on each line; the trimming below removes it.
    const QList<QByteArray> lines = bytes.first(end).toByteArray().split('\n');
    const QList<QByteArray> request = lines.first().trimmed().split(' ');
    if (request.size() != 3 || request[0] != "GET" || request[2] != "HTTP/1.1" ||
        !request[1].startsWith('/'))
        return HandshakeStatus::NotUpgrade;
    bool upgrade = false;
    bool connection = false;
    QByteArray version;
    QByteArray key;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no colon, or with an empty name, makes the whole request not an upgrade.
        if (colon <= 0)
            return HandshakeStatus::NotUpgrade;
        const QByteArray name = lines[i].first(colon).trimmed().toLower();
        const QByteArray value = lines[i].sliced(colon + 1).trimmed();
        // Repeated Upgrade or Connection headers add to each other, while for the version and the
        // key the last one wins.
        if (name == "upgrade")
            upgrade = upgrade || hasToken(value, "websocket");
        else if (name == "connection")
            connection = connection || hasToken(value, "upgrade");
        else if (name == "sec-websocket-version")
            version = value;
        else if (name == "sec-websocket-key")
            key = value;
    }
    // The key must decode to exactly 16 bytes. The version is checked last, so only an otherwise
    // proper upgrade gets the 426 answer.
    if (!upgrade || !connection || QByteArray::fromBase64(key).size() != 16)
        return HandshakeStatus::NotUpgrade;
    if (version != "13")
        return HandshakeStatus::WrongVersion;
    handshake.target = request[1];
    handshake.key = key;
    return HandshakeStatus::Complete;
}

QByteArray acceptResponse(QByteArrayView key)
{
    // The key as sent plus the fixed suffix from RFC 6455, hashed with SHA-1 and base64-encoded,
    // is the value the client checks against its own.
    const QByteArray accept =
        QCryptographicHash::hash(
            QByteArray(key.toByteArray() + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
            QCryptographicHash::Sha1)
            .toBase64();
    return "HTTP/1.1 101 Switching Protocols\r\nServer: velmora-relay\r\nUpgrade: websocket\r\n"
           "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
           accept + "\r\n\r\n";
}

QByteArray refusalResponse(HandshakeStatus status)
{
    switch (status) {
    case HandshakeStatus::WrongVersion:
        return "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\n"
               "Content-Length: 0\r\nConnection: close\r\n\r\n";
    case HandshakeStatus::TooLarge:
        return "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
               "Connection: close\r\n\r\n";
    case HandshakeStatus::NotUpgrade:
    case HandshakeStatus::Complete:
    case HandshakeStatus::Incomplete:
        break;
    }
    // NotUpgrade, and the two statuses that are not refusals, all fall back to a plain 400.
    return "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace Remote::Relay::WebSocket
