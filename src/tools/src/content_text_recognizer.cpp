#include "tools/content_text_recognizer.h"

#include "contents_module.h"
#include "core/loaded_module.h"

namespace Tools {
namespace {

// Without the module nothing is recognised: scans and photos then read as empty.
class NoRecognizer final : public TextRecognizer
{
public:
    QList<RecognizedLine> recognize(const QImage &) override { return {}; }
};

} // namespace

std::unique_ptr<TextRecognizer> makeTesseractRecognizer()
{
    static const auto make = reinterpret_cast<Detail::MakeTextRecognizer>(Core::loadedModuleEntry(
        "velmora-contents.so", VELMORA_CONTENTS_MODULE, Detail::makeTextRecognizerSymbol));
    if (!make)
        return std::make_unique<NoRecognizer>();
    return std::unique_ptr<TextRecognizer>(make());
}

} // namespace Tools
