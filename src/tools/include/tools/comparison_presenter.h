#pragma once

#include "browser/browser_presentations.h"
#include "browser/browser_services.h"

class QDialog;
class QWidget;

namespace Platform {
class FileSystem;
} // namespace Platform

namespace Tools {

class ComparisonModel;

// The sheet that draws `model` over `parent`; it takes the model and deletes itself
// when closed.
QDialog *makeComparisonSheet(ComparisonModel *model, QWidget *parent);

// Compares the model's pair, as `fileSystem` sees it, through `runInBackground` and hands the
// result to the model on the main thread. Closing the sheet, which cancels the model's run, stops
// the comparison, and a result that comes anyway is dropped.
void startComparison(ComparisonModel *model, Platform::FileSystem &fileSystem,
                     const Browser::BackgroundRunner &runInBackground);

// Shows the comparison of the browser's pair in a sheet over the browser, started with
// startComparison.
Browser::Presenter comparisonPresenter(Platform::FileSystem &fileSystem,
                                       Browser::BackgroundRunner runInBackground);

} // namespace Tools
