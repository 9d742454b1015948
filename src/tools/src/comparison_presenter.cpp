#include "tools/comparison_presenter.h"

#include "browser/file_browser_view.h"
#include "tools/comparison_model.h"
#include "ui/comparison_sheet.h"

#include <memory>

namespace Tools {

QDialog *makeComparisonSheet(ComparisonModel *model, QWidget *parent)
{
    auto *sheet = new Ui::ComparisonSheet(model, parent);
    model->setParent(sheet);
    return sheet;
}

Browser::Presenter comparisonPresenter(Browser::BackgroundRunner runInBackground)
{
    return [runInBackground](Browser::FileBrowserView &view, QWidget *host,
                             std::function<void()> done) -> QWidget * {
        const std::optional<Browser::DiffPair> pair = view.sheets().diffPair();
        if (!pair)
            return nullptr;
        auto *model = new ComparisonModel(*pair);
        QDialog *sheet = makeComparisonSheet(model, host);
        QObject::connect(sheet, &QDialog::finished, sheet, [done = std::move(done)] { done(); });
        // The comparison runs to its end even when the sheet closes first; its result
        // then has no sheet to go to.
        auto result = std::make_shared<std::optional<ComparisonResult>>();
        runInBackground(
            sheet,
            [left = pair->left, right = pair->right, result] {
                *result = compareItems(left, right);
            },
            [model, result] { model->apply(**result); });
        sheet->open();
        return sheet;
    };
}

} // namespace Tools
