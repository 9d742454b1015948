#pragma once

#include <QImage>
#include <QString>

namespace Remote::Server {

// The text's UTF-8 bytes as a QR code (error correction level M) with its four-module
// quiet zone, black on white, each module a whole number of pixels and the image about
// twice `side` pixels wide, for a display of `side` points on a sharp screen. A null
// image when the text does not fit in a QR code.
QImage makeQRImage(const QString &text, int side);

} // namespace Remote::Server
