/*
 * Works out the size of a window opened without a saved frame, and the width the terminal pane is
 * laid out at.
 */
#include "ui/first_window_size.h"

#include "app/window_geometry.h"

#include <algorithm>

namespace Window::Ui {

QSize firstWindowSize(const QSize &available, std::optional<int> paneWidth)
{
    QSize size = plainFirstWindowSize;
    // The extra pixel is the divider beside the pane.
    if (paneWidth)
        size.rwidth() += *paneWidth + 1;
    return size.boundedTo(available);
}

int fittedPaneWidth(int preferredWidth, int detailWidth, int dividerWidth)
{
    const int room = detailWidth - dividerWidth - App::minimumBrowserWidth;
    // When both cannot fit, the pane keeps its minimum and the browser gets less.
    return std::max(std::min(preferredWidth, room), App::minimumTerminalPaneWidth);
}

} // namespace Window::Ui
