/*
 * Encodes an image as a JPEG small enough for a preview message. previewJpeg tries every quality
 * on the ladder at full size. It then shrinks both sides to three quarters and tries again, for at
 * most five sizes, stopping early once a side falls below 64. renderJpeg draws the image scaled
 * onto a white canvas before encoding, so transparent areas come out white.
 */
#include "remote_server/remote_thumbnail.h"

#include "remote_protocol/remote_limits.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <array>

namespace Remote::Server {

namespace {

constexpr std::array<double, 4> qualityLadder{0.7, 0.5, 0.35, 0.2};
constexpr double shrinkFactor = 0.75;
constexpr int maxPasses = 5;
constexpr double smallestSide = 64;

std::optional<QByteArray> renderJpeg(const QImage &image, double width, double height,
                                     double quality)
{
    // Sizes round to whole pixels; a side that rounds to zero yields no image.
    const int w = qRound(width);
    const int h = qRound(height);
    if (w <= 0 || h <= 0)
        return std::nullopt;
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, w, h), image);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(qRound(quality * 100));
    if (!writer.write(canvas))
        return std::nullopt;
    return jpeg;
}

} // namespace

std::optional<QByteArray> previewJpeg(const QImage &image)
{
    double width = image.width();
    double height = image.height();
    for (int pass = 0; pass < maxPasses; ++pass) {
        for (const double quality : qualityLadder) {
            const auto jpeg = renderJpeg(image, width, height, quality);
            if (!jpeg)
                break;
            if (jpeg->size() <= Protocol::RemotePreviewLimit::maxImageBytes)
                return jpeg;
        }
        width *= shrinkFactor;
        height *= shrinkFactor;
        if (width < smallestSide || height < smallestSide)
            break;
    }
    // If no attempt fits, the last size is encoded at the lowest quality and returned even when it
    // is over the limit. Example: 1000 px sides become 750, 562.5, 421.9, 316.4 and then 237.3, so
    // the result is 237×237 at quality 0.2.
    return renderJpeg(image, width, height, qualityLadder.back());
}

} // namespace Remote::Server
