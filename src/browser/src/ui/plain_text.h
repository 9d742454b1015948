#pragma once

#include "core/isolated_text.h"

#include <QString>

class QLabel;

namespace Browser::Ui {

// Names, paths and branches come from outside. Qt reads a tooltip or an automatic label
// as markup when it looks like markup, so a name such as "<h1>a" would be drawn as a
// heading and could hide the text after it. These keep such text as it is.

using Core::plainToolTip;
// A label that shows its text literally.
QLabel *plainLabel(const QString &text = {});

} // namespace Browser::Ui
