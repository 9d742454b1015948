#pragma once

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

#include <libheif/heif.h>

#include <cstring>

// Documents made on the spot for the contents reader: PDFs with a text layer, a
// scanned page without one, pictures of printed text, and HEIC photos.
namespace ContentFixture {

// A PDF with one page per text, each text drawn as lines of real text.
inline void writeTextPdf(const QString &path, const QStringList &pages,
                         const QPageSize &size = QPageSize(QPageSize::A4))
{
    QPdfWriter writer(path);
    writer.setPageSize(size);
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        int y = 60;
        for (const QString &line : pages[i].split(QLatin1Char('\n'))) {
            painter.drawText(40, y, line);
            y += 24;
        }
    }
}

// White paper with black printed lines, large enough to be read.
inline QImage printedText(const QStringList &lines, int width = 1400, int pointSize = 40)
{
    QImage image(width, 160 + int(lines.size()) * pointSize * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pointSize);
    painter.setFont(font);
    int y = 80 + pointSize;
    for (const QString &line : lines) {
        painter.drawText(60, y, line);
        y += pointSize * 2;
    }
    return image;
}

// A PDF whose only page is a picture of text: a scan, without a text layer.
inline void writeScannedPdf(const QString &path, const QImage &scan,
                            const QPageSize &size = QPageSize(QPageSize::A4))
{
    QPdfWriter writer(path);
    writer.setPageSize(size);
    writer.setResolution(72);
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    painter.drawImage(QRect(0, 0, page.width(), page.width() * scan.height() / scan.width()), scan);
}

// A HEIC picture, when this libheif has an encoder for it.
inline bool writeHeic(const QString &path, const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    bool written = false;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
            heif_error_Ok &&
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code ==
            heif_error_Ok) {
        int stride = 0;
        uint8_t *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(pixels + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        written = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
                      heif_error_Ok &&
                  heif_context_write_to_file(context, QFile::encodeName(path).constData()).code ==
                      heif_error_Ok;
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return written;
}

} // namespace ContentFixture
