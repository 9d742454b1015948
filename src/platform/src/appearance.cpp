/*
 * Decides whether to use dark colours. An explicit system colour scheme decides first; with no
 * preference, the fallback palette's window colour decides.
 */
#include "platform/appearance.h"

#include <QColor>

namespace Platform {

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so a window colour of 127 or below counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool Appearance::prefersDark(const QPalette &fallback) const
{
    switch (colorScheme()) {
    case ColorScheme::Dark:
        return true;
    case ColorScheme::Light:
        return false;
    case ColorScheme::NoPreference:
        break;
    }
    return isDark(fallback);
}

} // namespace Platform
