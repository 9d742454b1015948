#pragma once

#include <QByteArrayView>

namespace Remote::Protocol::Detail {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated
// sequence.
bool isValidUtf8(QByteArrayView bytes);

} // namespace Remote::Protocol::Detail
