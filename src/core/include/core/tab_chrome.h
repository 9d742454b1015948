#pragma once

#include <QColor>

// The tab chrome's greys when no colour preset is chosen. Each colour has a value for
// a dark and for a light appearance; callers pass the appearance they draw in.
namespace Core::TabChrome {

// Background of the tab bar.
QColor barBackground(bool dark);
// Fill of an inactive tab that is not under the pointer.
QColor tabBackground(bool dark);
// Fill of a tab under the pointer.
QColor hoverBackground(bool dark);
// Fill of the active tab.
QColor activeBackground(bool dark);
// The active tab's thin inner border.
QColor hairline(bool dark);

} // namespace Core::TabChrome
