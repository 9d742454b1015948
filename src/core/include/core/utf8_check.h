#pragma once

#include <QByteArrayView>

namespace Core {

// Whether the bytes are UTF-8, as QByteArrayView::isValidUtf8() answers, but with the
// ASCII part (all of a sealed message's base64, most of a message) checked a vector
// register at a time: opening a message checks every byte of it.
bool isValidUtf8(QByteArrayView bytes);

} // namespace Core
