#include "tools/content_text_reader.h"

#include "tools/content_text_recognizer.h"

#include "content_file_bytes.h"
#include "contents_module.h"
#include "core/loaded_module.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace Tools {
namespace {

// A PDF's text layer is read from its first two pages only.
constexpr int pagesRead = 2;
// A text layer with fewer visible characters than this is taken for a scan's.
constexpr qsizetype scanThreshold = 20;
// A scanned page is rendered about this many points wide for recognition.
constexpr double renderWidth = 1600;
constexpr double smallestScale = 1.5;
constexpr double largestScale = 3;

// A text file is read only as far as its text can be kept: a UTF-8 character takes at
// most three bytes a UTF-16 unit.
constexpr qint64 longestTextBytes = 3 * ContentsTextReader::longestText;

// A character cut in two where the reading stopped is held back by the decoder, not taken
// for invalid UTF-8.
QString utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// The date and the title are found near a document's start, and a destination from the
// words there: a longer text is cut, so that a log of tens of megabytes costs the search
// no more than a few pages do.
QString beginning(QString text)
{
    if (text.size() <= ContentsTextReader::longestText)
        return text;
    text.truncate(ContentsTextReader::longestText);
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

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

} // namespace

ContentsTextReader::ContentsTextReader(Services services)
    : m_fileSystem(services.fileSystem), m_recognizer(services.recognizer),
      m_clock(std::move(services.clock))
{
}

const QSet<QString> &ContentsTextReader::imageExtensions()
{
    static const QSet<QString> extensions = {QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                             QStringLiteral("png"),  QStringLiteral("tif"),
                                             QStringLiteral("tiff"), QStringLiteral("heic"),
                                             QStringLiteral("gif"),  QStringLiteral("bmp")};
    return extensions;
}

const QSet<QString> &ContentsTextReader::textExtensions()
{
    static const QSet<QString> extensions = {QStringLiteral("txt"),      QStringLiteral("md"),
                                             QStringLiteral("markdown"), QStringLiteral("csv"),
                                             QStringLiteral("json"),     QStringLiteral("yml"),
                                             QStringLiteral("yaml"),     QStringLiteral("log")};
    return extensions;
}

bool ContentsTextReader::isReadable(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QStringLiteral("pdf") || imageExtensions().contains(extension) ||
           textExtensions().contains(extension);
}

double ContentsTextReader::renderScale(QSizeF page)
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

// Characters as a reader sees them: a kana with its voicing mark written apart, or an
// emoji of two UTF-16 units, is one.
bool ContentsTextReader::hasTextLayer(const QString &text)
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

QString ContentsTextReader::joinedLines(QList<RecognizedLine> lines)
{
    std::stable_sort(
        lines.begin(), lines.end(),
        [](const RecognizedLine &a, const RecognizedLine &b) { return a.top < b.top; });
    QStringList texts;
    for (const RecognizedLine &line : lines)
        texts.append(withoutSpacedOutLetters(line.text));
    return texts.join(QLatin1Char('\n'));
}

QString ContentsTextReader::text(const QString &path) const
{
    const ReadingDeadline deadline(readingTimeLimit, m_clock);
    const QString extension = QFileInfo(path).suffix().toLower();
    QString text;
    if (extension == QStringLiteral("pdf")) {
        text = pdfText(path, deadline);
    } else if (imageExtensions().contains(extension)) {
        text = pictureText(path, extension, deadline);
    } else if (textExtensions().contains(extension)) {
        if (const auto bytes = readContentsFile(m_fileSystem, path, longestTextBytes))
            text = utf8Text(*bytes);
    }
    // Whatever a file gave by the time it passed its limit, it is taken for unreadable:
    // text cut off in the middle of the page would make a name from half a document.
    return deadline.hasPassed() ? QString() : beginning(std::move(text));
}

QString ContentsTextReader::pdfText(const QString &path, const ReadingDeadline &deadline) const
{
    static const auto read = reinterpret_cast<Detail::ReadPdf>(Core::loadedModuleEntry(
        "velmora-contents.so", VELMORA_CONTENTS_MODULE, Detail::readPdfSymbol));
    const std::optional<QByteArray> bytes =
        read ? readContentsFile(m_fileSystem, path) : std::nullopt;
    if (!bytes)
        return {};
    QString text;
    QImage scan;
    if (!read(&*bytes, pagesRead, hasTextLayer, renderScale, &deadline, &text, &scan))
        return {};
    return scan.isNull() ? text : recognizeText(scan, deadline);
}

QString ContentsTextReader::pictureText(const QString &path, const QString &extension,
                                        const ReadingDeadline &deadline) const
{
    const std::optional<QByteArray> bytes = readContentsFile(m_fileSystem, path);
    if (!bytes)
        return {};
    const QImage picture = decodeContentsImage(*bytes, extension);
    return picture.isNull() ? QString() : recognizeText(picture, deadline);
}

QString ContentsTextReader::recognizeText(const QImage &image,
                                          const ReadingDeadline &deadline) const
{
    return joinedLines(m_recognizer.recognize(image, deadline));
}

} // namespace Tools
