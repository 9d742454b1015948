#pragma once

#include <QtGlobal>

namespace Remote::Protocol {

// Size caps that every reader of the remote wire applies before it parses anything, so
// that a hostile peer cannot make us allocate without bound. The largest legitimate
// message is a folder listing of a very large folder; 16 MiB leaves room for about
// 150,000 entries.
namespace RemoteLimits {

// Largest message JSON (UTF-8 bytes) that the message readers accept.
inline constexpr qsizetype maxMessageBytes = 16 * 1024 * 1024;

// Largest message JSON the desktop accepts from a companion. Companions send keystrokes,
// pastes and short requests; the tighter cap also bounds what the JSON parser builds.
inline constexpr qsizetype maxOutboundMessageBytes = 1024 * 1024;

// Largest piece of terminal input a companion puts in one message; a longer paste goes
// as several messages in a row. Its base64 with the message around it stays well within
// `maxOutboundMessageBytes`, and sealed within the 1 MiB a relay takes from a client by
// default.
inline constexpr qsizetype maxInputPieceBytes = 256 * 1024;
static_assert((maxInputPieceBytes + 2) / 3 * 4 + 256 < maxOutboundMessageBytes);

// Largest sealed text the sealer opens: base64 of the largest box, plus some room for
// the surrounding white space that readers trim.
inline constexpr qsizetype maxSealedTextBytes = (maxMessageBytes + 28 + 2) / 3 * 4 + 64;

// Largest sealed text a companion may send: base64 of the largest box it may seal.
inline constexpr qsizetype maxOutboundSealedTextBytes =
    (maxOutboundMessageBytes + 28 + 2) / 3 * 4 + 64;

// Largest relay frame: a host frame around the largest sealed text.
inline constexpr qsizetype maxRelayFrameBytes = maxSealedTextBytes + 256;

// The frame size senders on a relay connection split their messages into. Our relay
// takes a message in one frame as well, but a relay that keeps frames small takes these.
inline constexpr qsizetype relayFrameBytes = 64 * 1024;

// Largest pairing link the reader accepts; real links are a few hundred bytes.
inline constexpr qsizetype maxPairingLinkBytes = 8 * 1024;

} // namespace RemoteLimits

// What the file provider keeps previews within.
namespace RemotePreviewLimit {
inline constexpr qsizetype maxTextBytes = 100 * 1024;
inline constexpr qsizetype maxImageBytes = 100 * 1024;
} // namespace RemotePreviewLimit

} // namespace Remote::Protocol
