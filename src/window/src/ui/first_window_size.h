#pragma once

#include <QSize>

#include <optional>

namespace Window::Ui {

// The browser window's size when nothing was saved: the sidebar and a list that shows
// its columns with room to spare.
inline constexpr QSize plainFirstWindowSize{1200, 760};

// The size of a window opened without a saved frame, within `available` (the screen's
// area that windows may take): the plain size, widened by the terminal pane and the
// divider beside it when the pane shows (as opening the pane later widens the window),
// cut to the available area.
QSize firstWindowSize(const QSize &available, std::optional<int> paneWidth);

// How wide the pane is laid out in a detail column `detailWidth` wide: its preferred width
// when that leaves the browser its minimum beside the divider, else what is left, but never
// less than the pane's own minimum.
int fittedPaneWidth(int preferredWidth, int detailWidth, int dividerWidth);

} // namespace Window::Ui
