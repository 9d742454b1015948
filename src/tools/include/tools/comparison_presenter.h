#pragma once

#include "browser/browser_presentations.h"
#include "browser/browser_services.h"

class QDialog;
class QWidget;

namespace Tools {

class ComparisonModel;

// The sheet that draws `model` over `parent`; it takes the model and deletes itself
// when closed.
QDialog *makeComparisonSheet(ComparisonModel *model, QWidget *parent);

// Shows the comparison of the browser's pair in a sheet over the browser: the engine
// runs through `runInBackground` and the result is drawn when it arrives; a sheet
// closed before then drops it.
Browser::Presenter comparisonPresenter(Browser::BackgroundRunner runInBackground);

} // namespace Tools
