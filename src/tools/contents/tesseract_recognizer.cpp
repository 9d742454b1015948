#include "contents_module.h"
#include "tools/content_text_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QLoggingCategory>

#include "platform/native_library.h"

#include <memory>
#include <type_traits>

namespace Tools {
namespace {

Q_LOGGING_CATEGORY(lcRecognizer, "com.tessaline.app.text-recognition", QtInfoMsg)

// Japanese first: with "eng" ahead, kana and kanji come out as Latin look-alikes.
constexpr const char *languages = "jpn+eng";

bool isCjk(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF) ||
           (u >= 0x3000 && u <= 0x303F);
}

// The engine sets a space between Japanese characters where the page has none
// ("請 求 書"); such spaces are dropped, spaces next to Latin text stay.
QString withoutSpacesInsideJapanese(const QString &line)
{
    QString result;
    result.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char(' ') && i > 0 && i + 1 < line.size() && isCjk(line[i - 1]) &&
            isCjk(line[i + 1]))
            continue;
        result.append(line[i]);
    }
    return result;
}

// The engine splits each page over OpenMP threads, which spin while they wait: with one
// engine per file on every processor already, they only fight each other (a page that
// takes a second alone took half a minute on a busy machine). Each recognising thread
// therefore lets the runtime give it fewer threads when the processors are busy (the
// engine asks for its threads by number, which the runtime may lower only so) and
// asks for no more than one elsewhere. Looked up at run time, since the engine brings
// the OpenMP runtime with it.
void keepRecognitionFromSpinning()
{
    thread_local const bool done = [] {
        using SetNumber = void (*)(int);
        if (auto setDynamic =
                reinterpret_cast<SetNumber>(Platform::loadedFunction("omp_set_dynamic")))
            setDynamic(1);
        if (auto setThreads =
                reinterpret_cast<SetNumber>(Platform::loadedFunction("omp_set_num_threads")))
            setThreads(1);
        return true;
    }();
    (void)done;
}

// The engine asks between the lines it reads whether to stop; it stops when the file's
// time is up. (Its search for the lines beforehand asks nothing; the pixel budget of the
// picture keeps that short.)
bool stopWhenDeadlinePassed(void *deadline, int /*words*/)
{
    return static_cast<const ReadingDeadline *>(deadline)->hasPassed();
}

class TesseractRecognizer final : public TextRecognizer
{
public:
    QList<RecognizedLine> recognize(const QImage &image, const ReadingDeadline &deadline) override
    {
        keepRecognitionFromSpinning();
        tesseract::TessBaseAPI *engine = threadEngine();
        if (!engine || image.isNull())
            return {};
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        engine->SetImage(gray.constBits(), gray.width(), gray.height(), 1,
                         int(gray.bytesPerLine()));
        engine->SetSourceResolution(300);
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = stopWhenDeadlinePassed;
        monitor.cancel_this = const_cast<ReadingDeadline *>(&deadline);
        QList<RecognizedLine> lines;
        if (engine->Recognize(&monitor) == 0)
            lines = collectLines(*engine);
        engine->Clear();
        return lines;
    }

private:
    static QList<RecognizedLine> collectLines(tesseract::TessBaseAPI &engine)
    {
        QList<RecognizedLine> lines;
        std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
        if (!it)
            return lines;
        const auto level = tesseract::RIL_TEXTLINE;
        do {
            const std::unique_ptr<char[]> text(it->GetUTF8Text(level));
            if (!text)
                continue;
            const QString line =
                withoutSpacesInsideJapanese(QString::fromUtf8(text.get()).trimmed());
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!line.isEmpty() && it->BoundingBox(level, &left, &top, &right, &bottom))
                lines.append({line, double(top)});
        } while (it->Next(level));
        return lines;
    }

    // Loading the language data takes a good part of a second, so each thread keeps its
    // engine; an engine serves one thread at a time.
    static tesseract::TessBaseAPI *threadEngine()
    {
        thread_local std::unique_ptr<tesseract::TessBaseAPI> engine = [] {
            auto made = std::make_unique<tesseract::TessBaseAPI>();
            if (made->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0) {
                qCWarning(lcRecognizer) << "the text recognition data could not be loaded";
                made.reset();
            } else {
                made->SetPageSegMode(tesseract::PSM_AUTO);
                made->SetVariable("debug_file", "/dev/null");
            }
            return made;
        }();
        return engine.get();
    }
};

} // namespace
} // namespace Tools

extern "C" Q_DECL_EXPORT Tools::TextRecognizer *velmoraMakeTextRecognizer()
{
    static_assert(
        std::is_same_v<decltype(&velmoraMakeTextRecognizer), Tools::Detail::MakeTextRecognizer>);
    return new Tools::TesseractRecognizer;
}
