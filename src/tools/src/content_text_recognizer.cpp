#include "tools/content_text_recognizer.h"

#include "contents_module.h"
#include "core/loaded_module.h"

#include <mutex>

namespace Tools {
namespace {

// Loads the recognition module when the first image is read, not when the recogniser is
// made (with the window). Without the module nothing is recognised: scans and photos
// then read as empty.
class ModuleRecognizer final : public TextRecognizer
{
public:
    QList<RecognizedLine> recognize(const QImage &image, const ReadingDeadline &deadline) override
    {
        std::call_once(m_loaded, [this] {
            const auto make = reinterpret_cast<Detail::MakeTextRecognizer>(Core::loadedModuleEntry(
                "velmora-contents.so", VELMORA_CONTENTS_MODULE, Detail::makeTextRecognizerSymbol));
            if (make)
                m_engine.reset(make());
        });
        return m_engine ? m_engine->recognize(image, deadline) : QList<RecognizedLine>();
    }

private:
    std::once_flag m_loaded;
    std::unique_ptr<TextRecognizer> m_engine;
};

} // namespace

std::unique_ptr<TextRecognizer> makeTesseractRecognizer()
{
    return std::make_unique<ModuleRecognizer>();
}

} // namespace Tools
