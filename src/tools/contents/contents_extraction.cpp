#include "contents_extraction.h"

#include "contents_decoders.h"

#include "core/picture_reader.h"

#include <QBuffer>
#include <QTextBoundaryFinder>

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

// Kana, kanji, Japanese punctuation and full-width forms.
bool isJapanese(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// The engine sometimes spaces Japanese out letter by letter ("請 求 書") where the page
// has no spaces; a space beside a Japanese word of two or more characters is a gap on
// the page ("有限会社テスト商会 御中") and stays, as do spaces beside Latin text. So a
// space goes only between two Japanese characters that each stand alone.
QString withoutSpacedOutLetters(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    const auto alone = [](const QString &word) { return word.size() == 1 && isJapanese(word[0]); };
    QString result = words.first();
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (!alone(words[i - 1]) || !alone(words[i]))
            result += QLatin1Char(' ');
        result += words[i];
    }
    return result;
}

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

// Characters as a reader sees them: a kana with its voicing mark written apart, or an
// emoji of two UTF-16 units, is one.
bool hasEnoughText(const QString &text)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype visible = 0;
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end > start && visible < scanThreshold;
         start = end, end = characters.toNextBoundary()) {
        const QChar first = text.at(start);
        const char32_t scalar = first.isHighSurrogate() && start + 1 < end
                                    ? QChar::surrogateToUcs4(first, text.at(start + 1))
                                    : first.unicode();
        if (!QChar::isSpace(scalar))
            ++visible;
    }
    return visible >= scanThreshold;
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
        texts.append(withoutSpacedOutLetters(line.text));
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
