#pragma once

#include "websocket_codec.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace Remote::Relay {

// The relay's frames as UTF-8 bytes. Sealed texts are base64, so the frames the desktop
// and the relay write are always of the plain form {"c":n,"d":"text"}; these are built
// and read here without a JSON document. Anything else goes through the protocol's
// JSON reader and writer, so both forms mean exactly the same.

// A text in up to three pieces that go out one after another as one message, so that a
// client's text can travel inside its host frame without being copied into one. The
// pieces point into storage the caller keeps alive while they are used.
struct TextPieces
{
    TextPieces(QByteArrayView whole) : body(whole) {}
    TextPieces(const QByteArray &whole) : body(whole) {}
    TextPieces(QByteArrayView before, QByteArrayView text, QByteArrayView after)
        : head(before), body(text), tail(after)
    {
    }

    qsizetype size() const { return head.size() + body.size() + tail.size(); }
    QByteArray joined() const;

    QByteArrayView head;
    QByteArrayView body;
    QByteArrayView tail;
};

// The frame that carries a client's text to the host, as pieces around the text itself
// where it needs no escaping (sealed texts never do); `storage` holds the rest. `scan`
// tells what is known of the text already.
TextPieces hostFramePieces(qint64 client, QByteArrayView text, QByteArray &storage,
                           const WebSocket::TextScan &scan = {});
// The same frame in one piece.
QByteArray hostFrameBytes(qint64 client, QByteArrayView text);

struct HostPayload
{
    qint64 client = 0;
    QByteArray ownedText; // set when the text had to be decoded
    QByteArrayView text;  // the text for the client, inside the frame or ownedText
};

// A host frame {"c":n,"d":"text"}, in any JSON form and of any length the caller let in:
// the client and the text to deliver. Nothing for events and anything that is not a host
// frame. `scan` tells what is known of the frame already.
std::optional<HostPayload> readHostPayload(QByteArrayView frame,
                                           const WebSocket::TextScan &scan = {});

} // namespace Remote::Relay
