/*
 * Opens the batch rename sheet for the items the browser has set aside for it, and carries out its
 * requests. The presenter returned by batchRenamePresenter makes the sheet, calls done when it
 * closes, and on each apply request runs renameInBatch. renameInBatch renames through the file
 * operations, beeps and reports any failures, and returns the paths that were renamed. Those paths
 * are selected in the browser in a later turn of the event loop, after its listing has been
 * refreshed.
 */
#include "tools/batch_rename_presenter.h"

#include "browser/browser_location.h"
#include "browser/file_browser_view.h"
#include "core/failure_text.h"
#include "core/file_ops.h"
#include "ui/batch_rename_sheet.h"

#include <QPointer>
#include <QTimer>

namespace Tools {

QStringList renameInBatch(Core::FileOps &fileOps, const QList<QPair<QString, QString>> &pairs,
                          const std::function<void()> &beep,
                          const std::function<void(const Core::FailureReport &)> &say)
{
    // The outcome holds both the paths renamed and the failures; failures are only reported, and
    // the returned list still holds whatever succeeded.
    const Core::BatchOutcome<QString> outcome = fileOps.renameItems(pairs);
    if (outcome.hasFailures() && beep)
        beep();
    if (outcome.hasFailures() && say)
        say(Core::failureReport(Core::FailedAct::Rename, outcome.failures));
    return outcome.done;
}

std::function<QWidget *(Browser::FileBrowserView &, QWidget *, std::function<void()>)>
batchRenamePresenter(BatchRenameServices services)
{
    return [services](Browser::FileBrowserView &view, QWidget *host,
                      std::function<void()> done) -> QWidget * {
        const auto &items = view.sheets().batchRenameItems();
        // No pending items or no file operations: no sheet is opened and the presenter returns
        // null.
        if (!items || !services.fileOps)
            return nullptr;
        auto *sheet = new Ui::BatchRenameSheet(*items, host);
        // The sheet is the connection's context, so the callback goes away with the sheet.
        QObject::connect(sheet, &QDialog::finished, sheet, [done] { done(); });
        // Guarded, because the sheet's requests may come after the browser view is gone; every use
        // checks it first.
        QPointer<Browser::FileBrowserView> browser(&view);
        QObject::connect(sheet, &Ui::BatchRenameSheet::applyRequested, sheet,
                         [services, browser](const QList<QPair<QString, QString>> &pairs) {
                             const QStringList renamed =
                                 renameInBatch(*services.fileOps, pairs, services.beep,
                                               [browser](const Core::FailureReport &report) {
                                                   // A failure report reaches the user only while the
                                                   // browser still exists; the beep does not depend on
                                                   // it.
                                                   if (browser)
                                                       browser->location().showNotice(
                                                           report.summary, {}, report.details);
                                               });
                             // The rename's own change notice empties the selection as the folder
                             // is listed again; the renamed items are selected after that.
                             if (browser && !renamed.isEmpty())
                                 QTimer::singleShot(0, browser.data(), [browser, renamed] {
                                     if (browser)
                                         browser->selection().selectPaths(renamed);
                                 });
                         });
        // Opened window-modal, and handed back so the caller can keep track of it.
        sheet->open();
        return sheet;
    };
}

} // namespace Tools
