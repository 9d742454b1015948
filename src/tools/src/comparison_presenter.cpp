/*
 * Builds, opens and starts a sheet comparing the pair of items the browser's sheets pick.
 * comparisonPresenter returns a closure that asks the view for that pair, makes a ComparisonModel,
 * puts it in a sheet that owns it, starts the comparison and opens the sheet. startComparison
 * compares on a background thread. It hands the result back to the model on completion, tagged
 * with the run's generation.
 */
#include "tools/comparison_presenter.h"

#include "browser/file_browser_view.h"
#include "tools/comparison_model.h"
#include "ui/comparison_sheet.h"

#include <memory>

namespace Tools {

QDialog *makeComparisonSheet(ComparisonModel *model, QWidget *parent)
{
    auto *sheet = new Ui::ComparisonSheet(model, parent);
    // Parenting the model to the sheet ties its lifetime to the sheet: both go when the sheet is
    // deleted.
    model->setParent(sheet);
    return sheet;
}

void startComparison(ComparisonModel *model, Platform::FileSystem &fileSystem,
                     const Browser::BackgroundRunner &runInBackground)
{
    const ComparisonRun run = model->begin();
    // Both callbacks share this slot. The worker fills it only when the run was not stopped, and
    // the completion reads it.
    auto result = std::make_shared<std::optional<ComparisonResult>>();
    runInBackground(
        model,
        [fileSystem = &fileSystem, left = model->pair().left, right = model->pair().right, run,
         result] {
            // Left and right are copied into the capture, so the worker never reads the model.
            ComparisonResult compared = compareItems(*fileSystem, left, right, 0, run.stop);
            // A run stopped meanwhile lets its result go here, off the main thread.
            if (!run.stop.stop_requested())
                *result = std::move(compared);
            else if (auto *rows = std::get_if<DiffRows>(&compared))
                DiffRows::releaseGradually(std::move(*rows));
        },
        [model, generation = run.generation, result] {
            // An empty slot means the run was stopped, so nothing is applied.
            if (*result)
                model->apply(generation, std::move(**result));
        });
}

Browser::Presenter comparisonPresenter(Platform::FileSystem &fileSystem,
                                       Browser::BackgroundRunner runInBackground)
{
    return [fileSystem = &fileSystem, runInBackground](Browser::FileBrowserView &view,
                                                       QWidget *host,
                                                       std::function<void()> done) -> QWidget * {
        const std::optional<Browser::DiffPair> pair = view.sheets().diffPair();
        // Without a pair nothing is created, and the caller gets no widget.
        if (!pair)
            return nullptr;
        auto *model = new ComparisonModel(*pair);
        QDialog *sheet = makeComparisonSheet(model, host);
        // done runs however the sheet closes. Using the sheet as context drops the connection with
        // it.
        QObject::connect(sheet, &QDialog::finished, sheet, [done = std::move(done)] { done(); });
        startComparison(model, *fileSystem, runInBackground);
        sheet->open();
        return sheet;
    };
}

} // namespace Tools
