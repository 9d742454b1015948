#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace Remote::Protocol::Detail {

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
QByteArray toBase64(QByteArrayView bytes);

// Writes the base64 text of `bytes` to `out`, which has room for (size + 2) / 3 * 4
// characters.
void toBase64Into(QByteArrayView bytes, char *out);

// Strict decoding: the length is a multiple of four, every character is from the
// alphabet, and "=" appears only as one or two final padding characters. Anything else,
// white space and line breaks included, gives nothing. The empty text gives zero bytes.
std::optional<QByteArray> fromBase64Strict(QByteArrayView text);

// The number of bytes `text` decodes to, or nothing when its length or padding is wrong
// (the characters themselves are checked while decoding).
std::optional<qsizetype> decodedSize(QByteArrayView text);

// Decodes strictly into `out`, which has room for decodedSize(text) bytes; false for any
// character outside the alphabet or misplaced padding.
bool fromBase64StrictInto(QByteArrayView text, char *out);

} // namespace Remote::Protocol::Detail
