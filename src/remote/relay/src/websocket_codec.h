#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <optional>

namespace Remote::Relay {

// The server side of the WebSocket wire (RFC 6455) as pure functions over bytes: the
// opening handshake, frame headers, masking and close frames. The relay reads and
// writes its sockets itself so that it can forward a frame without copying it through
// several buffers and so that an idle peer costs no read or write buffer at all.
namespace WebSocket {

enum class Opcode : quint8
{
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA
};

// Close codes the relay sends.
enum class CloseCode : quint16
{
    Normal = 1000,
    GoingAway = 1001,
    ProtocolError = 1002,
    InvalidText = 1007,
    PolicyViolated = 1008,
    TooBig = 1009
};

// The largest header a frame can have: two bytes, eight of length, four of mask.
inline constexpr qsizetype maxHeaderBytes = 14;

struct FrameHeader
{
    bool final = true;
    Opcode opcode = Opcode::Text;
    bool masked = false;
    std::array<quint8, 4> mask{};
    quint64 length = 0;
    qsizetype size = 0; // bytes of the header itself

    bool isControl() const { return (quint8(opcode) & 0x8) != 0; }
};

enum class HeaderStatus
{
    Complete,
    Incomplete, // more bytes are needed
    Invalid     // reserved bits, unknown opcode, a long or fragmented control frame,
                // a length not in its shortest form or with the top bit set
};

// Reads the frame header at the start of the bytes.
HeaderStatus readFrameHeader(QByteArrayView bytes, FrameHeader &header);

// Writes an unmasked header for a frame of the length; returns its size.
qsizetype writeFrameHeader(char *out, Opcode opcode, quint64 length, bool final = true);

// Applies (or removes) the mask to bytes that start `offset` bytes into the payload.
void applyMask(char *data, qsizetype size, const std::array<quint8, 4> &mask, quint64 offset = 0);

// What one pass over a text found, so that the checks a relayed text needs (valid UTF-8,
// a JSON string without escapes) need not read it again. Sealed texts are base64: ASCII,
// no escapes, no quotes.
struct TextScan
{
    bool known = false;   // false: nothing was found out, the checks read the text
    bool ascii = false;   // no byte above 0x7F, so valid UTF-8
    bool escapes = false; // a backslash or a control character (below 0x20)
    qsizetype quotes = 0;

    // What is known of this text with the next one after it: a message in frames.
    TextScan followedBy(const TextScan &next) const;
};

// Removes the mask from a whole payload and scans the text it holds, in one pass.
TextScan unmaskAndScan(char *data, qsizetype size, const std::array<quint8, 4> &mask);

// The payload of a close frame: the code and a reason cut to the 123 bytes that fit.
QByteArray closePayload(CloseCode code, QByteArrayView reason);

// An opening handshake read from a client.
struct Handshake
{
    QByteArray target; // the request target: path and query, as sent
    QByteArray key;    // Sec-WebSocket-Key
};

enum class HandshakeStatus
{
    Complete,
    Incomplete,
    TooLarge,   // no end of the request head within the limit
    NotUpgrade, // not a WebSocket upgrade request we can serve
    WrongVersion
};

// The most bytes a request head may take.
inline constexpr qsizetype maxHandshakeBytes = 8 * 1024;

// Reads a request head from the bytes; on Complete, `used` is the size of the head, and
// bytes after it already belong to the first frames.
HandshakeStatus readHandshake(QByteArrayView bytes, Handshake &handshake, qsizetype &used);

// The 101 answer that accepts the handshake.
QByteArray acceptResponse(QByteArrayView key);

// The answer that refuses a request that is no proper upgrade.
QByteArray refusalResponse(HandshakeStatus status);

} // namespace WebSocket

} // namespace Remote::Relay
