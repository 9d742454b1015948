#include "tools/content_text_reader.h"

#include "tools/content_text_recognizer.h"

#include "content_file_bytes.h"
#include "contents_module.h"
#include "core/loaded_module.h"

#include <QFileInfo>
#include <QStringDecoder>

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

qsizetype visibleCharacters(const QString &text)
{
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}

bool hasEnoughText(const QString &text)
{
    return visibleCharacters(text) >= scanThreshold;
}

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

QString ContentsTextReader::joinedLines(QList<RecognizedLine> lines)
{
    std::stable_sort(
        lines.begin(), lines.end(),
        [](const RecognizedLine &a, const RecognizedLine &b) { return a.top < b.top; });
    QStringList texts;
    for (const RecognizedLine &line : lines)
        texts.append(line.text);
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
    if (!read(&*bytes, pagesRead, hasEnoughText, renderScale, &deadline, &text, &scan))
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
