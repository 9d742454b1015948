#include "remote_server/remote_thumbnail.h"

#include "regular_file.h"

#include "remote_protocol/remote_limits.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <array>

namespace Remote::Server {

namespace {

// A picture whose decoded form would need more than this many pixels (256 MiB at four
// bytes each) is not decoded for a preview.
constexpr qint64 maxDecodedPixels = 64 * 1024 * 1024;

constexpr std::array<double, 4> qualityLadder{0.7, 0.5, 0.35, 0.2};
constexpr double shrinkFactor = 0.75;
constexpr int maxPasses = 5;
constexpr double smallestSide = 64;

std::optional<QByteArray> renderJpeg(const QImage &image, double width, double height,
                                     double quality)
{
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

QImage readerThumbnail(Platform::FileSystem &fileSystem, const QString &path, QSize bound)
{
    RegularFile regular(fileSystem, path);
    if (!regular.isOpen())
        return {};
    QFile file;
    if (!file.open(regular.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (qint64(size.width()) * size.height() > maxDecodedPixels)
            return {};
        if (size.width() > bound.width() || size.height() > bound.height())
            reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Formats that cannot scale while decoding, or do not know their size up front.
    if (image.width() > bound.width() || image.height() > bound.height())
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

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
    return renderJpeg(image, width, height, qualityLadder.back());
}

} // namespace Remote::Server
