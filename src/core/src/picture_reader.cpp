#include "core/picture_reader.h"

#include "picture_cost.h"

#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace Core {

namespace {

// Drawings are parsed whole before their size is known; a larger one is no drawing
// worth decoding.
constexpr qint64 largestDrawingBytes = 16 << 20;

} // namespace

QSize fittedPictureSize(QSize full, const PictureBudget &budget)
{
    QSize fitted = full.width() > budget.edge || full.height() > budget.edge
                       ? full.scaled(budget.edge, budget.edge, Qt::KeepAspectRatio)
                       : full;
    const double pixels = double(fitted.width()) * fitted.height();
    if (pixels > double(budget.pixels)) {
        const double factor = std::sqrt(double(budget.pixels) / pixels);
        fitted = QSize(int(fitted.width() * factor), int(fitted.height() * factor));
    }
    return fitted.expandedTo({1, 1});
}

QImage fitPicture(QImage image, const PictureBudget &budget)
{
    const QSize fitted = fittedPictureSize(image.size(), budget);
    if (fitted == image.size() || image.isNull())
        return image;
    // Smooth scaling of a one-bit picture keeps the format but not the palette, which
    // turns every colour into black and white; a byte a pixel keeps the palette.
    if (image.depth() == 1)
        image = image.convertToFormat(QImage::Format_Indexed8);
    return image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Result<void> checkPictureText(QIODevice &device, qint64 memory)
{
    if (Detail::pictureTextCost(device, QImageReader::imageFormat(&device), memory) > memory)
        return fail(QStringLiteral("the picture is too large to decode"));
    return {};
}

Result<QImage> readPicture(QIODevice &device, const PictureBudget &budget)
{
    const QByteArray format = QImageReader::imageFormat(&device);
    if (format.isEmpty())
        return fail(QStringLiteral("not a picture"));
    if (format.startsWith("svg") && device.size() > largestDrawingBytes)
        return fail(QStringLiteral("the drawing is too large"));
    // Asking the toolkit for the size already reads a PNG's text entries.
    const qint64 text = Detail::pictureTextCost(device, format, budget.memory);
    if (text > budget.memory)
        return fail(QStringLiteral("the picture is too large to decode"));
    QImageReader reader(&device, format);
    // The toolkit's own check, for what a decoder allocates in one piece.
    reader.setAllocationLimit(int(std::clamp<qint64>(budget.memory >> 20, 1, 1 << 20)));
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return fail(QStringLiteral("not a picture"));
    const QSize scaled = fittedPictureSize(full, budget);
    if (Detail::decodingCost(device, reader.format(), full, scaled) > budget.memory - text)
        return fail(QStringLiteral("the picture is too large to decode"));
    // One-bit pictures are read whole (a bit a pixel) and scaled afterwards: the
    // toolkit's scaled read of them drops their palette and gives black noise.
    const QImage::Format pixels = reader.imageFormat();
    const bool oneBit = pixels == QImage::Format_Mono || pixels == QImage::Format_MonoLSB;
    if (scaled != full && !oneBit)
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull())
        return fail(reader.errorString(), damagedPictureCode);
    return fitPicture(std::move(image), budget);
}

} // namespace Core
