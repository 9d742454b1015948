#pragma once

// Files made to cost a contents reader as much as they can: PDFs of a few hundred bytes
// whose one page is metres wide, pictures of tens of millions of pixels (and a header
// that claims billions), and text files of 60 MB. Each kind is what a user's folder can
// hold by accident or by malice; none is a valid reason to take gigabytes or minutes.

#include "content_fixture_files.h"
#include "testsupport/picture_bombs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <random>

namespace HostileFiles {

using namespace Qt::StringLiterals;

// A PDF of one page `width` by `height` points, drawn by `content` (PDF page operators),
// with no text layer: a reader takes it for a scan and renders it.
inline QByteArray pdfPage(double width, double height, const QByteArray &content)
{
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + ' ' +
            QByteArray::number(height) + "] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Black bars in rows across the page, like lines of print seen from afar.
inline QByteArray barsContent(double width, double height, int rows)
{
    QByteArray content = "0 g\n";
    const double step = height / rows;
    for (int i = 0; i < rows; ++i)
        content += "20 " + QByteArray::number(i * step + step / 4) + ' ' +
                   QByteArray::number(width - 40) + ' ' + QByteArray::number(step / 3) + " re f\n";
    return content;
}

// Many small marks, each a separate drawing operation.
inline QByteArray speckleContent(double width, double height, int marks, std::mt19937 &random)
{
    QByteArray content = "0 g\n";
    for (int i = 0; i < marks; ++i)
        content += QByteArray::number(double(random() % 10000) / 10000 * width, 'f', 1) + ' ' +
                   QByteArray::number(double(random() % 10000) / 10000 * height, 'f', 1) +
                   " 6 4 re f\n";
    return content;
}

// A PNG whose header claims `width` by `height` grey pixels and whose picture data is a
// few zero rows: a small file that a decoder sized by its header would take gigabytes for.
inline QByteArray claimingPng(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 0; // grey
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + TestSupport::pngChunk("IHDR", header) +
           TestSupport::pngChunk("IDAT", TestSupport::zlibZeros((qint64(width) + 1) * 4)) +
           TestSupport::pngChunk("IEND", {});
}

// Printed lines over the whole of a `size` picture.
inline QImage printedPage(QSize size, int pixelSize, const QStringList &lines)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int y = pixelSize * 2, i = 0; y < size.height(); y += pixelSize * 2, ++i)
        painter.drawText(pixelSize, y, lines[i % lines.size()]);
    return image;
}

inline QImage greyNoise(QSize size, std::mt19937 &random)
{
    QImage image(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            row[x] = (random() & 7) == 0 ? 0 : 255;
    }
    return image;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A text file of `bytes` bytes made of `unit` over and over.
inline bool writeLongText(const QString &path, const QByteArray &unit, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block = unit.repeated(std::max<qsizetype>(1, (1 << 20) / unit.size()));
    for (qint64 written = 0; written < bytes; written += block.size())
        if (file.write(block.left(std::min<qint64>(block.size(), bytes - written))) < 0)
            return false;
    return true;
}

// Thirty hostile files in `folder`: ten huge pages, ten huge pictures, ten 60 MB texts.
// (No GIF: the toolkit reads GIF but cannot write it.)
inline QStringList write(const QString &folder)
{
    std::mt19937 random(14400);
    QStringList files;
    const auto path = [&](const QString &name) {
        files << QDir(folder).filePath(name);
        return files.last();
    };
    // Pages of 14,400 points a side (the largest a PDF allows), blank, barred and
    // speckled; long strips; and a page of 200,000 separate marks.
    writeBytes(path(u"page-blank.pdf"_s), pdfPage(14400, 14400, {}));
    writeBytes(path(u"page-bars.pdf"_s), pdfPage(14400, 14400, barsContent(14400, 14400, 400)));
    writeBytes(path(u"page-speckle.pdf"_s),
               pdfPage(14400, 14400, speckleContent(14400, 14400, 20000, random)));
    writeBytes(path(u"page-tall-strip.pdf"_s), pdfPage(200, 14400, barsContent(200, 14400, 300)));
    writeBytes(path(u"page-wide-strip.pdf"_s), pdfPage(14400, 200, barsContent(14400, 200, 4)));
    writeBytes(path(u"page-marks.pdf"_s),
               pdfPage(3000, 3000, speckleContent(3000, 3000, 200000, random)));
    writeBytes(path(u"page-a0-bars.pdf"_s), pdfPage(2384, 3370, barsContent(2384, 3370, 120)));
    writeBytes(path(u"page-square-bars.pdf"_s), pdfPage(7200, 7200, barsContent(7200, 7200, 200)));
    writeBytes(path(u"page-thin.pdf"_s), pdfPage(1, 14400, {}));
    writeBytes(path(u"page-speckle-2.pdf"_s),
               pdfPage(10000, 14400, speckleContent(10000, 14400, 50000, random)));

    const QStringList lines = {
        u"Invoice 2024/01/05 Acme Corporation total amount payable"_s,
        u"Delivery note Northwind Traders account 12345 customer"_s,
        u"Meeting minutes quotation 令和6年4月1日 請求書 株式会社サンプル"_s};
    const QImage square = printedPage({5600, 5600}, 40, lines);
    square.save(path(u"picture-5600-text.png"_s));
    greyNoise({5600, 5600}, random).save(path(u"picture-5600-noise.png"_s));
    printedPage({65500, 300}, 60, lines).save(path(u"picture-65500-wide.png"_s));
    printedPage({8000, 6000}, 48, lines).save(path(u"picture-8000-text.jpg"_s), "jpeg", 60);
    {
        QImageWriter writer(path(u"picture-6000-progressive.jpg"_s), "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(60);
        writer.write(printedPage({6000, 6000}, 40, lines));
    }
    printedPage({6000, 6000}, 40, lines).save(path(u"picture-6000-text.tif"_s), "tiff");
    printedPage({10000, 10000}, 60, lines).save(path(u"picture-10000-text.jpg"_s), "jpeg", 50);
    square.convertToFormat(QImage::Format_RGB888)
        .copy(0, 0, 4000, 4000)
        .save(path(u"picture-4000-text.bmp"_s), "bmp");
    writeBytes(path(u"picture-claims-65500.png"_s), claimingPng(65500, 65500));
    if (!ContentFixture::writeHeic(path(u"picture-6000-text.heic"_s),
                                   printedPage({6000, 4000}, 40, lines)))
        greyNoise({5000, 5000}, random).save(files.last().replace(u".heic"_s, u".png"_s));

    constexpr qint64 sixtyMegabytes = 60'000'000;
    const QList<std::pair<QString, QByteArray>> texts = {
        {u"text-dates.log"_s, "2024/01/05 12:00:01 request served in 12 ms\n"},
        {u"text-japanese.txt"_s,
         u"令和6年4月1日 請求書 株式会社サンプル 御中 金額 12,000円\n"_s.toUtf8()},
        {u"text-one-line.txt"_s, "Invoice Acme 20240105 total "},
        {u"text-digits.csv"_s, "2024,01,05,12345,67890\n"},
        {u"text-titles.md"_s, "# Quarterly report of the northern region\n"},
        {u"text-no-breaks.json"_s, "{\"a\":\"2024-01-05\",\"b\":[1,2,3]},"},
        {u"text-blank.txt"_s, "\n"},
        {u"text-mixed.yaml"_s, "- 2023.12.31: 領収書 Northwind Traders\n"},
        {u"text-long-lines.log"_s, QByteArray(5000, 'a') + " 19991231\n"},
        {u"text-eras.txt"_s, u"平成31年4月30日 昭和64年1月7日 令和元年5月1日 記録\n"_s.toUtf8()},
    };
    for (const auto &[name, unit] : texts)
        writeLongText(path(name), unit, sixtyMegabytes);
    return files;
}

} // namespace HostileFiles
