/*
 * Builds the commit sheet, and the presenter that shows it over a browser view: the sheet's commit
 * request runs a commit through GitActions on the view's Git status model, and closing the sheet
 * calls the presenter's done callback.
 */
#include "tools/commit_presenter.h"

#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "ui/commit_sheet.h"

#include <QPointer>

namespace Tools {

QDialog *makeCommitSheet(QWidget *parent,
                         std::function<void(const QString &message, bool stageAll)> onCommit)
{
    auto *sheet = new Ui::CommitSheet(parent);
    QObject::connect(sheet, &Ui::CommitSheet::commitRequested, sheet, std::move(onCommit));
    return sheet;
}

Browser::Presenter commitPresenter(GitActionServices services)
{
    return [services](Browser::FileBrowserView &view, QWidget *host,
                      std::function<void()> done) -> QWidget * {
        // Guarded, so that a request arriving after the model is gone does nothing; a new
        // GitActions is made for each request rather than kept.
        QPointer<Browser::GitStatusModel> model(&view.gitStatus());
        QDialog *sheet =
            makeCommitSheet(host, [model, services](const QString &message, bool stageAll) {
                if (model)
                    GitActions(*model, services).commit(message, stageAll);
            });
        QObject::connect(sheet, &QDialog::finished, sheet, [done = std::move(done)] { done(); });
        sheet->open();
        return sheet;
    };
}

} // namespace Tools
