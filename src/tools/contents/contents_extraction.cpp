#include "contents_extraction.h"

#include "contents_decoders.h"

#include "core/picture_reader.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace Tools::Contents {
namespace {

// A text layer with fewer visible characters than this is taken for a scan's.
constexpr qsizetype scanThreshold = 20;
// A scanned page is rendered about this many points wide for recognition.
constexpr double renderWidth = 1600;
constexpr double smallestScale = 1.5;
constexpr double largestScale = 3;

constexpr Core::PictureBudget recognitionBudget{recognitionEdge, recognitionPixels, pictureMemory};

QString pdfText(const QByteArray &bytes, TextRecognizer &recognizer)
{
    QString text;
    QImage scan;
    if (!readPdf(bytes, text, scan))
        return {};
    return scan.isNull() ? text : joinedLines(recognizer.recognize(scan));
}

} // namespace

QString extractText(const QByteArray &bytes, const QString &extension, TextRecognizer &recognizer)
{
    if (extension == QStringLiteral("pdf"))
        return pdfText(bytes, recognizer);
    const QImage picture = decodePicture(bytes, extension);
    return picture.isNull() ? QString() : joinedLines(recognizer.recognize(picture));
}

bool hasEnoughText(const QString &text)
{
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); }) >=
           scanThreshold;
}

double renderScale(QSizeF page)
{
    const double width = page.width(), height = page.height();
    double scale =
        width <= 1 ? largestScale : std::clamp(renderWidth / width, smallestScale, largestScale);
    // The renderer rounds each side to whole pixels, so each may come out half a pixel
    // larger: the largest scale s with (width s + 1) (height s + 1) within the pixels,
    // and each side s + 1 within the edge.
    if (width > 0 && height > 0) {
        const double area = width * height, sides = width + height;
        const double fits =
            (std::sqrt(sides * sides + 4 * area * (double(recognitionPixels) - 1)) - sides) /
            (2 * area);
        scale = std::min({scale, fits, (recognitionEdge - 1) / std::max(width, height)});
    }
    return scale;
}

QString joinedLines(QList<RecognizedLine> lines)
{
    std::stable_sort(
        lines.begin(), lines.end(),
        [](const RecognizedLine &a, const RecognizedLine &b) { return a.top < b.top; });
    QStringList texts;
    for (const RecognizedLine &line : lines)
        texts.append(line.text);
    return texts.join(QLatin1Char('\n'));
}

QImage decodePicture(const QByteArray &bytes, const QString &extension)
{
    if (extension == QStringLiteral("heic") || extension == QStringLiteral("heif"))
        if (QImage image; decodeHeif(bytes, image))
            return image;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Core::readPicture(buffer, recognitionBudget).value_or(QImage());
}

QSize fittedForRecognition(QSize full)
{
    return Core::fittedPictureSize(full, recognitionBudget);
}

} // namespace Tools::Contents
