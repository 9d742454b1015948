#include "tools/content_rename_presenter.h"

#include "tools/content_text_reader.h"
#include "tools/content_text_recognizer.h"

#include "ui/content_rename_sheet.h"

#include "browser/file_browser_view.h"

#include <memory>

namespace Tools {
namespace {

// The reader and the recogniser it uses, kept alive together by whoever still reads.
struct ReadingEngine
{
    std::unique_ptr<TextRecognizer> recognizer;
    ContentsTextReader reader;
};

} // namespace

std::function<QWidget *(Browser::FileBrowserView &view, QWidget *host, std::function<void()> done)>
contentRenamePresenter(ContentRenameServices services)
{
    Q_ASSERT(services.fileSystem && services.fileOps);
    // The recogniser loads its language data only when it first reads an image.
    std::unique_ptr<TextRecognizer> recognizer = makeTesseractRecognizer();
    TextRecognizer &recognizerRef = *recognizer;
    auto engine = std::make_shared<ReadingEngine>(ReadingEngine{
        std::move(recognizer), ContentsTextReader({*services.fileSystem, recognizerRef})});
    const std::shared_ptr<const ContentsTextReader> reader(engine, &engine->reader);
    return [services, reader](Browser::FileBrowserView &view, QWidget *host,
                              std::function<void()> done) -> QWidget * {
        const auto &targets = view.sheets().contentRenameTargets();
        if (!targets)
            return nullptr;
        auto *sheet = new Ui::ContentRenameSheet(*targets,
                                                 {*services.fileSystem,
                                                  *services.fileOps,
                                                  reader,
                                                  {},
                                                  {},
                                                  QTimeZone::systemTimeZone(),
                                                  {},
                                                  services.beep},
                                                 host);
        QObject::connect(sheet, &QDialog::finished, sheet, [done = std::move(done)] { done(); });
        sheet->open();
        return sheet;
    };
}

} // namespace Tools
