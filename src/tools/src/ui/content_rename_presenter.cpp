/*
 * Makes the factory that the file browser calls to open the rename-and-file sheet. A single
 * contents text reader is made per factory and shared by every sheet it opens. The returned
 * function gives null when the view has no rename targets. Otherwise it opens a sheet over host,
 * routes failure reports to the browser's notice, and calls done once the sheet finishes.
 */
#include "tools/content_rename_presenter.h"

#include "tools/content_text_reader.h"

#include "ui/content_rename_sheet.h"

#include "browser/browser_location.h"
#include "browser/file_browser_view.h"

#include <QPointer>

#include <memory>

namespace Tools {

std::function<QWidget *(Browser::FileBrowserView &view, QWidget *host, std::function<void()> done)>
contentRenamePresenter(ContentRenameServices services)
{
    // Both services are dereferenced below and on every call, so they must be set.
    Q_ASSERT(services.fileSystem && services.fileOps);
    const auto reader = std::make_shared<const ContentsTextReader>(
        ContentsTextReader::Services{*services.fileSystem});
    return [services, reader](Browser::FileBrowserView &view, QWidget *host,
                              std::function<void()> done) -> QWidget * {
        const auto &targets = view.sheets().contentRenameTargets();
        // With no targets, no sheet is made and done is never called.
        if (!targets)
            return nullptr;
        // The browser's status bar says what could not be moved.
        auto sayFailures = [browser = QPointer(&view)](const Core::FailureReport &report) {
            if (browser)
                browser->location().showNotice(report.summary, {}, report.details);
        };
        auto *sheet = new Ui::ContentRenameSheet(*targets,
                                                 {*services.fileSystem,
                                                  *services.fileOps,
                                                  reader,
                                                  {},
                                                  {},
                                                  QTimeZone::systemTimeZone(),
                                                  {},
                                                  services.beep,
                                                  services.quitting,
                                                  std::move(sayFailures)},
                                                 host);
        // done is moved into the slot and runs when the sheet emits finished, whatever the result.
        QObject::connect(sheet, &QDialog::finished, sheet, [done = std::move(done)] { done(); });
        sheet->open();
        return sheet;
    };
}

} // namespace Tools
