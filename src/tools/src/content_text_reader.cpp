#include "tools/content_text_reader.h"

#include "tools/content_text_recognizer.h"

#include "content_file_bytes.h"
#include "contents_module.h"
#include "core/loaded_module.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>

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
// A hostile page can make rendering take for ever; past this the render is abandoned.
constexpr auto renderBudget = std::chrono::seconds(30);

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
    : m_fileSystem(services.fileSystem), m_recognizer(services.recognizer)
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

double ContentsTextReader::renderScale(double pageWidth)
{
    if (pageWidth <= 1)
        return largestScale;
    return std::clamp(renderWidth / pageWidth, smallestScale, largestScale);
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
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QStringLiteral("pdf"))
        return beginning(pdfText(path));
    const bool image = imageExtensions().contains(extension);
    if (!image && !textExtensions().contains(extension))
        return {};
    const std::optional<QByteArray> bytes =
        readContentsFile(m_fileSystem, path, image ? contentsSizeCap : longestTextBytes);
    if (!bytes)
        return {};
    if (!image)
        return beginning(utf8Text(*bytes));
    const QImage picture = decodeContentsImage(*bytes, extension);
    return picture.isNull() ? QString() : beginning(recognizeText(picture));
}

QString ContentsTextReader::pdfText(const QString &path) const
{
    static const auto read = reinterpret_cast<Detail::ReadPdf>(Core::loadedModuleEntry(
        "velmora-contents.so", VELMORA_CONTENTS_MODULE, Detail::readPdfSymbol));
    const std::optional<QByteArray> bytes =
        read ? readContentsFile(m_fileSystem, path) : std::nullopt;
    if (!bytes)
        return {};
    QString text;
    QImage scan;
    if (!read(&*bytes, pagesRead, hasEnoughText, renderScale,
              std::chrono::milliseconds(renderBudget).count(), &text, &scan))
        return {};
    return scan.isNull() ? text : recognizeText(scan);
}

QString ContentsTextReader::recognizeText(const QImage &image) const
{
    return joinedLines(m_recognizer.recognize(image));
}

} // namespace Tools
