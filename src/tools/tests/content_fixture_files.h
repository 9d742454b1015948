#pragma once

#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

// Documents made on the spot for the contents reader: PDFs with a text layer, a
// scanned page without one, and pictures of printed text.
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

} // namespace ContentFixture
