/*
 * Gives the tab bar's colours for dark or light appearance: four greys rising from bar to tab,
 * hover and active tab, and a translucent hairline, white when dark and black when light.
 */
#include "core/tab_chrome.h"

namespace Core::TabChrome {
namespace {

QColor grey(int dark, int light, bool isDark)
{
    const int level = isDark ? dark : light;
    return QColor(level, level, level);
}

} // namespace

QColor barBackground(bool dark)
{
    return grey(45, 214, dark);
}

QColor tabBackground(bool dark)
{
    return grey(79, 236, dark);
}

QColor hoverBackground(bool dark)
{
    return grey(96, 245, dark);
}

QColor activeBackground(bool dark)
{
    return grey(120, 255, dark);
}

QColor hairline(bool dark)
{
    return dark ? QColor::fromRgbF(1, 1, 1, 0.22f) : QColor::fromRgbF(0, 0, 0, 0.12f);
}

} // namespace Core::TabChrome
