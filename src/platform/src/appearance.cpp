#include "platform/appearance.h"

#include <QColor>

namespace Platform {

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
    return fallback.color(QPalette::Window).lightness() < 128;
}

} // namespace Platform
