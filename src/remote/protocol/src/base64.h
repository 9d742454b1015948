#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace Remote::Protocol::Detail {

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
QByteArray toBase64(QByteArrayView bytes);

// Strict decoding: the length is a multiple of four, every character is from the
// alphabet, and "=" appears only as one or two final padding characters. Anything else,
// white space and line breaks included, gives nothing. The empty text gives zero bytes.
std::optional<QByteArray> fromBase64Strict(QByteArrayView text);

} // namespace Remote::Protocol::Detail
