#include "remote_server/qr_image.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace Remote::Server {

namespace {

// Readers need this many light modules around the code to find it.
constexpr int quietZone = 4;

struct QRcodeFree
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

QImage makeQRImage(const QString &text, int side)
{
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, QRcodeFree> code(QRcode_encodeData(
        int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
        QR_ECLEVEL_M));
    if (!code || code->width <= 0)
        return {};
    const int modules = code->width + 2 * quietZone;
    const int scale = std::max(1, 2 * side / modules);
    QImage image(modules * scale, modules * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each module byte says whether it is dark.
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quietZone) * scale, (y + quietZone) * scale, scale, scale,
                                 Qt::black);
        }
    }
    painter.end();
    image.setDevicePixelRatio(double(image.width()) / side);
    return image;
}

} // namespace Remote::Server
