#include "remote_server/qr_image.h"

#include "platform/loaded_library.h"

#include <QLibrary>
#include <QPainter>

#include <qrencode.h>

#include <memory>
#include <optional>

namespace Remote::Server {

namespace {

// Readers need this many light modules around the code to find it.
constexpr int quietZone = 4;

// The QR library, loaded with the first code drawn: most runs never show one, and linked
// to the program it was loaded and relocated at every start.
#define VEL_QRENCODE_FUNCTIONS(X) X(QRcode_encodeData) X(QRcode_free)

struct QREncoder
{
    VEL_QRENCODE_FUNCTIONS(VEL_FUNCTION_MEMBER)

    static const QREncoder *load()
    {
        static const std::optional<QREncoder> loaded = []() -> std::optional<QREncoder> {
            QLibrary library(QStringLiteral("qrencode"), 4);
            QREncoder functions;
            if (!VEL_RESOLVE_FUNCTIONS(VEL_QRENCODE_FUNCTIONS, library, functions))
                return std::nullopt;
            return functions;
        }();
        return loaded ? &*loaded : nullptr;
    }
};

struct QRcodeFree
{
    void operator()(QRcode *code) const { QREncoder::load()->QRcode_free(code); }
};

} // namespace

QImage makeQRImage(const QString &text, int side)
{
    const QREncoder *encoder = QREncoder::load();
    if (!encoder)
        return {};
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, QRcodeFree> code(encoder->QRcode_encodeData(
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
