#include "text_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QLoggingCategory>

#include "platform/native_library.h"

#include <memory>
#include <utility>

namespace Tools::Contents {
namespace {

Q_LOGGING_CATEGORY(lcRecognizer, "com.tessaline.app.text-recognition", QtInfoMsg)

// Japanese first: with "eng" ahead, kana and kanji come out as Latin look-alikes.
constexpr const char *languages = "jpn+eng";

// The engine splits each page over OpenMP threads, which spin while they wait: with
// other work on every processor, they only fight it (a page that takes a second alone
// took half a minute on a busy machine). The engine is therefore held to one thread, and
// the runtime may give it fewer when the processors are busy (the engine asks for its
// threads by number, which the runtime may lower only so). Looked up at run time, since
// the engine brings the OpenMP runtime with it.
void keepRecognitionFromSpinning()
{
    using SetNumber = void (*)(int);
    if (auto setDynamic = reinterpret_cast<SetNumber>(Platform::loadedFunction("omp_set_dynamic")))
        setDynamic(1);
    if (auto setThreads =
            reinterpret_cast<SetNumber>(Platform::loadedFunction("omp_set_num_threads")))
        setThreads(1);
}

class TesseractRecognizer final : public TextRecognizer
{
public:
    QList<RecognizedLine> recognize(const QImage &image) override
    {
        if (image.isNull())
            return {};
        tesseract::TessBaseAPI *engine = loadedEngine();
        if (!engine) {
            m_missedData = true;
            return {};
        }
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        engine->SetImage(gray.constBits(), gray.width(), gray.height(), 1,
                         int(gray.bytesPerLine()));
        engine->SetSourceResolution(300);
        QList<RecognizedLine> lines;
        if (engine->Recognize(nullptr) == 0)
            lines = collectLines(*engine);
        engine->Clear();
        return lines;
    }

    bool takeMissingData() override { return std::exchange(m_missedData, false); }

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
            const QString line = QString::fromUtf8(text.get()).trimmed();
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!line.isEmpty() && it->BoundingBox(level, &left, &top, &right, &bottom))
                lines.append({line, double(top)});
        } while (it->Next(level));
        return lines;
    }

    // Loading the language data takes a good part of a second: only a file that needs
    // recognising pays for it.
    tesseract::TessBaseAPI *loadedEngine()
    {
        if (m_loaded)
            return m_engine.get();
        m_loaded = true;
        keepRecognitionFromSpinning();
        m_engine = std::make_unique<tesseract::TessBaseAPI>();
        if (m_engine->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0) {
            qCWarning(lcRecognizer) << "the text recognition data could not be loaded";
            m_engine.reset();
        } else {
            m_engine->SetPageSegMode(tesseract::PSM_AUTO);
            m_engine->SetVariable("debug_file", "/dev/null");
        }
        return m_engine.get();
    }

    bool m_loaded = false;
    bool m_missedData = false;
    std::unique_ptr<tesseract::TessBaseAPI> m_engine;
};

} // namespace

std::unique_ptr<TextRecognizer> makeTesseractRecognizer()
{
    return std::make_unique<TesseractRecognizer>();
}

} // namespace Tools::Contents
